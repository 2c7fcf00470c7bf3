// A GUI context without a window or renderer for driving runFrame in tests:
// fonts built into the atlas, a fixed display size, scripted keys and mouse.
#pragma once

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/frame.h"
#include "app/style.h"
#include "app/tiles.h"

// Modifier keys held with a key press.
struct KeyMods {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

struct HeadlessGui {
    ImGuiContext* context = nullptr;
    AppState app;

    explicit HeadlessGui(float uiScale = 1.0f, const char* fontsFolder = LUMESTACK_DEFAULT_FONTS_DIR) {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1520, 920);
        io.DeltaTime = 1.0f / 60.0f;
        app.uiScale = uiScale;
        installLayoutSettings(app);
        loadFonts(app.fonts, uiScale, fontsFolder);
        applyStyle(uiScale);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() { ImGui::DestroyContext(context); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // One frame; `extra` runs after runFrame inside the same frame.
    template <typename Extra>
    void frame(Extra&& extra) {
        ImGui::NewFrame();
        runFrame(app);
        extra();
        ImGui::Render();
    }
    void frame() {
        frame([] {});
    }

    using Modifiers = KeyMods;

    // Presses a key (GLFW key code) for one frame and releases it in the next.
    template <typename Extra>
    void pressKey(int key, Modifiers mods, Extra&& extra) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = mods.ctrl;
        io.KeyShift = mods.shift;
        io.KeyAlt = mods.alt;
        io.KeySuper = mods.super;
        io.KeysDown[key] = true;
        frame(extra);
        io.KeysDown[key] = false;
        io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
        frame(extra);
    }
    void pressKey(int key, Modifiers mods = {}) {
        pressKey(key, mods, [] {});
    }

    // Pointer input, read by the next frame; it stays until changed.
    void holdModifiers(Modifiers mods) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = mods.ctrl;
        io.KeyShift = mods.shift;
        io.KeyAlt = mods.alt;
        io.KeySuper = mods.super;
    }
    void mouseAt(ImVec2 p) { ImGui::GetIO().MousePos = p; }
    void mouseButton(int button, bool down) { ImGui::GetIO().MouseDown[button] = down; }
    // One wheel step (positive: away from the user) for the next frame only.
    void wheel(float steps) { ImGui::GetIO().MouseWheel = steps; }

    // Frames of a whole gesture: the pointer arrives at `from`, the button
    // goes down, the pointer moves to `to` in `steps` frames, the button
    // comes up (unless `release` is false). Modifiers are held throughout
    // and let go after the release.
    void drag(ImVec2 from, ImVec2 to, int button = 0, Modifiers mods = {}, int steps = 4, bool release = true) {
        holdModifiers(mods);
        mouseAt(from);
        frame();
        mouseButton(button, true);
        frame();
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            mouseAt(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
            frame();
        }
        if (!release) return;
        mouseButton(button, false);
        frame();
        holdModifiers({});
    }
    // A press and release without moving.
    void click(ImVec2 at, int button = 0, Modifiers mods = {}) { drag(at, at, button, mods, 0); }

    // The GUI library's own keys (Tab, Enter, Escape, editing keys) on the
    // window library's key codes, as the real window binding maps them.
    void mapKeys() {
        int* map = ImGui::GetIO().KeyMap;
        map[ImGuiKey_Tab] = GLFW_KEY_TAB;
        map[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
        map[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
        map[ImGuiKey_UpArrow] = GLFW_KEY_UP;
        map[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
        map[ImGuiKey_Home] = GLFW_KEY_HOME;
        map[ImGuiKey_End] = GLFW_KEY_END;
        map[ImGuiKey_Delete] = GLFW_KEY_DELETE;
        map[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
        map[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        map[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        map[ImGuiKey_A] = GLFW_KEY_A;
    }

    void doubleClick(ImVec2 p) {
        click(p);
        click(p);
    }
    // Text typed in one frame.
    void type(const char* utf8) {
        ImGui::GetIO().AddInputCharactersUTF8(utf8);
        frame();
    }

    // The text a window drew in the last frame, read back from its draw list:
    // every glyph quad is matched to its font glyph. Blanks are left out (they
    // draw nothing); a new line or a wide gap starts a new line of the result.
    // `boxes` receives each byte's glyph rectangle (screen pixels).
    static std::string drawnText(const char* windowName, std::vector<ImRect>* boxes = nullptr) {
        const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
        if (!window) return "";
        std::map<std::pair<float, float>, const ImFontGlyph*> glyphs;
        for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
            for (const ImFontGlyph& g : font->Glyphs)
                if (g.Visible) glyphs[{g.U0, g.V0}] = &g;
        std::string text;
        const ImVector<ImDrawVert>& v = window->DrawList->VtxBuffer;
        float lastX = -1e9f, lastY = -1e9f;
        for (int i = 0; i + 3 < v.Size; ++i) {
            const auto found = glyphs.find({v[i].uv.x, v[i].uv.y});
            if (found == glyphs.end()) continue;
            const ImFontGlyph& g = *found->second;
            if (v[i + 2].uv.x != g.U1 || v[i + 2].uv.y != g.V1) continue;
            // The pen: where the glyph's line starts and where the next glyph goes.
            const float x = v[i].pos.x - g.X0, y = v[i].pos.y - g.Y0;
            if (std::fabs(y - lastY) > 1 || x < lastX - 1 || x > lastX + 12) {
                text += '\n';
                if (boxes) boxes->push_back(ImRect());
            }
            char utf8[5] = {};
            ImTextCharToUtf8(utf8, g.Codepoint);
            text += utf8;
            if (boxes) boxes->insert(boxes->end(), std::strlen(utf8), ImRect(v[i].pos, v[i + 2].pos));
            lastX = x + g.AdvanceX;
            lastY = y;
            i += 3;
        }
        return text;
    }

    // The centre of the first place where a window drew `text` (blanks left
    // out), or (-1, -1).
    static ImVec2 drawnTextCentre(const char* windowName, std::string text) {
        std::erase(text, ' ');
        std::vector<ImRect> boxes;
        const size_t at = drawnText(windowName, &boxes).find(text);
        if (at == std::string::npos || text.empty()) return ImVec2(-1, -1);
        const ImRect& first = boxes[at];
        const ImRect& last = boxes[at + text.size() - 1];
        return ImVec2((first.Min.x + last.Max.x) / 2, (first.Min.y + last.Max.y) / 2);
    }
};
