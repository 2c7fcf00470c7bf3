// Start-up, main loop and shutdown of the windowed program. The loop rests
// (waits for events) while nothing changes; see app/frame_pacing.h. For
// unattended runs see app/test_mode.h.
#include "app/gui_main.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/file_dialogs.h"
#include "app/frame_pacing.h"
#include "app/frame.h"
#include "app/gl_window.h"
#include "app/images.h"
#include "app/input_queue.h"
#include "app/style.h"
#include "app/test_mode.h"
#include "app/tiles.h"
#include "app/unsaved_changes.h"
#include "examples/examples.h"
#include "layout/layout_file.h"

namespace {

void glfwError(int code, const char* description) {
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description ? description : "");
}

// Reads back the frame just drawn (before the swap) and writes it as PNG.
bool saveScreenshot(GLFWwindow* window, const char* path) {
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The GUI's blending leaves partial alpha in the frame buffer; the
    // screen shows it opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    stbi_flip_vertically_on_write(1);
    const bool ok = stbi_write_png(path, w, h, 4, pixels.data(), w * 4) != 0;
    stbi_flip_vertically_on_write(0);
    if (!ok) std::fprintf(stderr, "Could not write the screenshot %s\n", path);
    return ok;
}

// Polls the events, or rests until input (or the end of a timed rest).
void waitForFrame(FramePacer& pacer, double rest) {
    if (rest <= 0) {
        glfwPollEvents();
        return;
    }
    if (rest == kRestUntilInput) glfwWaitEvents();
    else glfwWaitEventsTimeout(rest);
    wakePacer(pacer);
}

// One frame of the GUI drawn into the back buffer; returns the window
// library's time at the frame's start, the GUI clock's "now".
double drawFrame(GLFWwindow* window, AppState& app) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    deliverQueuedInput(window);
    const double start = glfwGetTime();
    ImGui::NewFrame();
    app.redraw = RedrawRequest{};
    runFrame(app);
    ImGui::Render();
    int fbWidth = 0, fbHeight = 0;
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0.082f, 0.098f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    return start;
}

// The window's close button (or the window manager) sets the close flag;
// the program ends only as File > Quit would, after asking about unsaved
// changes. True when the loop is to end now.
bool closeAsked(GLFWwindow* window, AppState& app) {
    if (!glfwWindowShouldClose(window)) return false;
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    runDocumentCommand(app, DocumentCommand::Quit);
    return app.quitRequested;
}

// The title names the document and marks unsaved changes.
void updateTitle(GLFWwindow* window, const AppState& app, std::string& title) {
    std::string now = windowTitle(app);
    if (now == title) return;
    title = std::move(now);
    glfwSetWindowTitle(window, title.c_str());
}

void openCommandLineFile(AppState& app, const std::string& path) {
    Bench bench;
    std::string error;
    if (loadLayoutFile(path, bench, &error)) {
        adoptBench(app, bench);
        app.currentFile = path;
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
}

}  // namespace

int runGui(const ProgramPaths& paths, const std::string& pendingFile) {
    glfwSetErrorCallback(glfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "Could not initialise the window system.\n");
        return 1;
    }
    GLFWwindow* window = createMainWindow();
    if (!window) {
        std::fprintf(stderr, "Could not create an OpenGL 3.3 window. Check the graphics driver.\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    float scaleX = 1, scaleY = 1;
    glfwGetWindowContentScale(window, &scaleX, &scaleY);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    loadWindowIcon(window, paths.assetsFolder + "/icon.rgba");

    ImGuiIO& io = ImGui::GetIO();
    // The library keeps the pointer: the string must outlive the context.
    const std::string settingsFile = paths.settingsFile;
    io.IniFilename = settingsFile.empty() ? nullptr : settingsFile.c_str();
    io.ConfigWindowsMoveFromTitleBarOnly = true;

    {
        AppState app;
        app.uiScale = std::max(1.0f, scaleX);
        installLayoutSettings(app);
        loadFonts(app.fonts, app.uiScale, paths.fontsFolder);
        applyStyle(app.uiScale);
        adoptBench(app, buildExample(0));
        app.nativeDialogsAvailable = nativeFileDialogsAvailable();
        if (!pendingFile.empty()) openCommandLineFile(app, pendingFile);

        ImGui_ImplGlfw_InitForOpenGL(window, true);
        installInputQueue(window);
        ImGui_ImplOpenGL3_Init("#version 330");
        loadAppImages(app, paths.assetsFolder);

        // A job finishing off the frame wakes a resting loop.
        app.traceWorker.wake = glfwPostEmptyEvent;
        const TestMode test = readTestMode();
        app.canvasLayers.enabled = !test.directCanvas;
        const bool mayRest = testModeAllowsRest(test);
        FramePacer pacer;
        double rest = 0;  // seconds the loop may wait before the next frame
        long framesDrawn = 0;

        std::string title;  // as last set; the first frame sets it
        while (!app.quitRequested) {
            waitForFrame(pacer, rest);
            if (closeAsked(window, app)) break;
            if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) {
                glfwWaitEventsTimeout(0.1);
                rest = 0;
                continue;
            }
            applyTestInput(test, app, window, framesDrawn);
            const double frameStart = drawFrame(window, app);

            updateTitle(window, app, title);
            framesDrawn++;
            const bool lastTestFrame = test.frameLimit > 0 && (framesDrawn >= test.frameLimit || signalledEnd());
            const bool shot = (lastTestFrame || (test.screenshotOnSignal && signalledScreenshotDue()));
            if (shot && !test.screenshot.empty()) saveScreenshot(window, test.screenshot.c_str());
            glfwSwapBuffers(window);
            delayTestFrame(test);

            // A run that never rests asks only when its frame log wants to know.
            const double idle =
                mayRest || !test.frameLog.empty() ? restAfterFrame(pacer, app, *ImGui::GetDrawData()) : 0;
            // The rest of a quick tap or click is due next frame.
            const bool settled = idle != 0 && !inputQueued();
            rest = mayRest && settled ? idle : 0;
            logTestFrame(test, app, framesDrawn, frameStart, settled);
            // The time since the frame began counts against a timed wait.
            if (rest > 0 && rest != kRestUntilInput) {
                rest -= glfwGetTime() - frameStart;
                if (rest < 0.001) rest = 0;
            }
            if (app.nativeDialog != 0) {
                // The dialog blocks outside the frames; whatever it changed is drawn next.
                runNativeDialogStep(app);
                wakePacer(pacer);
                rest = 0;
            }
            // An unattended run ends without asking about unsaved changes.
            if (lastTestFrame) app.quitRequested = true;
        }

        writeTestReadouts(test, app);
        releaseCanvasLayers(app.canvasLayers);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        // Writes the GUI layout settings file, which asks app for the tile shares.
        ImGui::DestroyContext();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
