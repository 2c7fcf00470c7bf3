// A GUI context without a window or renderer for driving runFrame in tests:
// fonts built into the atlas, a fixed display size, scripted keys and mouse.
#pragma once

#include <GLFW/glfw3.h>
#include <imgui.h>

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
};
