/*
 * Manages off-screen colour textures with a framebuffer each, renders ImGui draw data into them
 * and copies them to one another or to the screen. A target must come through ensureLayerTarget
 * successfully before it is drawn into or copied, since those steps do not check it. The copy to
 * the screen is deferred: it is recorded as a draw-list callback and runs when the renderer
 * reaches it. All of it needs a current OpenGL context.
 */
#include "ui/layer_targets.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>

namespace {

// Entry points beyond OpenGL 1.1, from the context (as the renderer's own
// loader gets them).
struct LayerGl {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    bool ok = false;
};

template <typename F>
void load(F& entry, const char* name) {
    entry = reinterpret_cast<F>(glfwGetProcAddress(name));
}

const LayerGl& gl() {
    // Loaded once, on the first call, and kept for the rest of the run, so that first call must
    // come after the context has been made current.
    static const LayerGl entries = [] {
        LayerGl g;
        load(g.genFramebuffers, "glGenFramebuffers");
        load(g.deleteFramebuffers, "glDeleteFramebuffers");
        load(g.bindFramebuffer, "glBindFramebuffer");
        load(g.framebufferTexture2D, "glFramebufferTexture2D");
        load(g.checkFramebufferStatus, "glCheckFramebufferStatus");
        load(g.blitFramebuffer, "glBlitFramebuffer");
        // All or nothing: one missing entry point turns layer targets off, so other code needs to
        // test only `ok`.
        g.ok = g.genFramebuffers && g.deleteFramebuffers && g.bindFramebuffer && g.framebufferTexture2D &&
               g.checkFramebufferStatus && g.blitFramebuffer;
        return g;
    }();
    return entries;
}

// Binds for the scope of a step and puts back what was bound.
struct FramebufferScope {
    GLint draw = 0, read = 0;
    // Draw and read bindings are saved separately, because they can differ and binding
    // GL_FRAMEBUFFER replaces both.
    FramebufferScope() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    }
    ~FramebufferScope() {
        gl().bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        gl().bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    }
};

// Renderer callback: the copy onto the screen, inside the command's clip
// rectangle (set as the renderer sets it for its own draws).
void blitToScreen(const ImDrawList*, const ImDrawCmd* cmd) {
    const ScreenCopy& copy = *static_cast<const ScreenCopy*>(cmd->UserCallbackData);
    const ImDrawData* frame = ImGui::GetDrawData();
    // The target may have been freed between recording and rendering; then nothing is copied.
    if (!frame || !copy.target || copy.target->framebuffer == 0) return;
    const ImVec2 off = frame->DisplayPos, scale = frame->FramebufferScale;
    const int fbHeight = int(frame->DisplaySize.y * scale.y);
    const ImVec2 clipMin((cmd->ClipRect.x - off.x) * scale.x, (cmd->ClipRect.y - off.y) * scale.y);
    const ImVec2 clipMax((cmd->ClipRect.z - off.x) * scale.x, (cmd->ClipRect.w - off.y) * scale.y);
    // An empty clip rectangle means nothing to show, and glScissor rejects a negative width or
    // height.
    if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) return;
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom: with a height of 1000, a clip from 100 to 300 becomes y
    // = 700 and height 200.
    glScissor(int(clipMin.x), int(float(fbHeight) - clipMax.y), int(clipMax.x - clipMin.x), int(clipMax.y - clipMin.y));
    // Only the read binding is changed and restored; the copy goes to whatever draw framebuffer
    // the renderer has bound.
    GLint read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    gl().bindFramebuffer(GL_READ_FRAMEBUFFER, copy.target->framebuffer);
    // The copy position is already in framebuffer pixels, so only the display offset is scaled.
    const int x0 = copy.x - int(off.x * scale.x), y0 = copy.y - int(off.y * scale.y);
    const int w = copy.target->width, h = copy.target->height;
    // Both run bottom-up: the picture's top row lands on the screen's row y0.
    gl().blitFramebuffer(0, 0, w, h, x0, fbHeight - (y0 + h), x0 + w, fbHeight - y0, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    gl().bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
}

}  // namespace

bool layerTargetsAvailable() { return gl().ok; }

int boundFramebufferSamples() {
    GLint buffers = 0, samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    return buffers > 0 ? int(samples) : 0;
}

void freeLayerTarget(LayerTarget& t) {
    // Also cleans up half-built targets, as zero names are skipped. The reset below makes a second
    // call harmless.
    if (t.framebuffer != 0 && gl().ok) gl().deleteFramebuffers(1, &t.framebuffer);
    if (t.texture != 0) glDeleteTextures(1, &t.texture);
    t = LayerTarget{};
}

bool ensureLayerTarget(LayerTarget& t, int width, int height) {
    // A matching target is returned with its picture intact; a change of size discards the
    // picture.
    if (t.texture != 0 && t.width == width && t.height == height) return true;
    freeLayerTarget(t);
    if (!gl().ok || width <= 0 || height <= 0) return false;
    // Declared before anything is bound, so the failure exit below restores the caller's
    // framebuffers as well.
    FramebufferScope keep;
    GLint lastTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // The default minifying filter expects mipmaps, and this texture has none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The null pointer reserves storage without filling it, so the first drawing into a new target
    // should clear it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    gl().genFramebuffers(1, &t.framebuffer);
    gl().bindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (gl().checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        freeLayerTarget(t);
        return false;
    }
    t.width = width;
    t.height = height;
    return true;
}

void drawIntoLayerTarget(const LayerTarget& t, ImDrawData& drawData, bool clearFirst) {
    FramebufferScope keep;
    gl().bindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    if (clearFirst) {
        GLfloat lastClear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, lastClear);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        // glClear obeys the scissor, so one left on would keep old pixels outside its rectangle.
        glDisable(GL_SCISSOR_TEST);
        // Transparent black, so places that nothing is drawn on keep alpha 0.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(lastClear[0], lastClear[1], lastClear[2], lastClear[3]);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }
    ImGui_ImplOpenGL3_RenderDrawData(&drawData);
}

void copyLayerTarget(const LayerTarget& from, const LayerTarget& to) {
    FramebufferScope keep;
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // Blits obey the scissor too; it would cut the copy short.
    glDisable(GL_SCISSOR_TEST);
    gl().bindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
    gl().bindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
    // The size of `to` is used on both sides, so pixels map one to one and both targets should be
    // equally large.
    gl().blitFramebuffer(0, 0, to.width, to.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void addLayerToScreen(ImDrawList* list, const ScreenCopy& copy) {
    // Only the address is stored, so the ScreenCopy and its target must stay alive until the draw
    // list has been rendered.
    list->AddCallback(blitToScreen, const_cast<ScreenCopy*>(&copy));
}
