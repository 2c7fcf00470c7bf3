// Drives the side panels and the detector windows headless: each frame draws
// a panel into a probe window (and the detector windows when asked), can
// capture the text the frame drew, and the pointer can be sent to an item
// found by its id, for clicks, drags and typing.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/frame.h"
#include "app/headless_gui.h"
#include "examples/examples.h"
#include "ui/detector_windows.h"
#include "ui/readouts_panel.h"
#include "ui/bench_settings_panel.h"

// The id of an item below a window: each part is a label or an id scope's
// integer, as ImGui::PushID and the widgets hash them.
inline ImGuiID idPath(ImGuiID seed, std::initializer_list<std::variant<const char*, int>> parts) {
    ImGuiID id = seed;
    for (const auto& part : parts) {
        if (const char* const* text = std::get_if<const char*>(&part)) id = ImHashStr(*text, 0, id);
        else id = ImHashData(&std::get<int>(part), sizeof(int), id);
    }
    return id;
}

struct PanelProbe {
    static constexpr float kWidth = 420;
    static constexpr float kHeight = 900;

    HeadlessGui gui;
    std::function<void(AppState&)> panel = [](AppState&) {};
    bool detectorWindows = false;
    bool captureWindow = false;
    std::string text;  // what the last frame drew, when it was asked to capture

    // Adopts example `n` (or keeps the empty bench for n < 0) and traces it;
    // detector windows open right of the probe window.
    explicit PanelProbe(int n = 0) {
        if (n >= 0) adoptBench(gui.app, buildExample(n));
        gui.app.view.canvasX = kWidth + 20;
        gui.app.view.canvasY = 0;
        gui.app.view.canvasWidth = 1000;
        updateTrace(gui.app);
    }

    // One frame. With autoOpen >= 0 the text of one window is captured:
    // the probe window's, or with captureWindow the first open detector
    // window's. Collapsed sections open up to that depth (0: as the user
    // sees them). The GUI library ends a capture with its window and hands
    // the text to the clipboard, where it is picked up.
    void frame(int autoOpen = -1) {
        ImGuiIO& io = ImGui::GetIO();
        io.ClipboardUserData = &text;
        io.SetClipboardTextFn = [](void* user, const char* t) { *static_cast<std::string*>(user) += t; };
        text.clear();
        ImGui::NewFrame();
        if (autoOpen >= 0 && !captureWindow) ImGui::LogToClipboard(autoOpen);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("Probe", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
        panel(gui.app);
        ImGui::End();
        if (autoOpen >= 0 && captureWindow) ImGui::LogToClipboard(autoOpen);
        if (detectorWindows) drawDetectorWindows(gui.app);
        ImGui::LogFinish();
        ImGui::Render();
    }
    // A frame that retraces first when the bench or a setting changed.
    std::string frameText(int autoOpen = 0) {
        updateTrace(gui.app);
        frame(autoOpen);
        return text;
    }

    ImGuiID probeId(std::initializer_list<std::variant<const char*, int>> parts) const {
        return idPath(ImHashStr("Probe"), parts);
    }

    // Moves the pointer down a column of the probe window until the item
    // is under it; the place, or nothing when the item was not found.
    std::optional<ImVec2> pointAt(ImGuiID id, float x = 200) {
        for (float y = 2; y < kHeight; y += 3) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            frame();
            if (GImGui->HoveredId == id) return ImVec2(x, y);
        }
        return std::nullopt;
    }

    void click(ImVec2 at, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.KeyCtrl = ctrl;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        io.KeyCtrl = false;
        frame();
    }

    // Presses at `from`, moves by dx in steps and releases.
    void drag(ImVec2 from, float dx) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        frame();
        io.MouseDown[0] = true;
        frame();
        for (int i = 1; i <= 10; ++i) {
            io.MousePos = ImVec2(from.x + dx * float(i) / 10, from.y);
            frame();
        }
        io.MouseDown[0] = false;
        frame();
    }

    void type(const char* characters) {
        for (const char* c = characters; *c; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
        frame();
    }

    // Selects a tab of any tab bar by its label, as a click on it would.
    bool clickTab(const char* label) {
        frame();  // tabs are laid out a frame after they first appear
        ImGuiContext& g = *GImGui;
        for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
            ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
            if (!bar) continue;
            for (ImGuiTabItem& tab : bar->Tabs) {
                if (std::string(bar->GetTabName(&tab)) != label) continue;
                click(ImVec2(bar->BarRect.Min.x + tab.Offset + tab.Width / 2, bar->BarRect.GetCenter().y));
                return true;
            }
        }
        return false;
    }
};

// The lines of captured text.
inline std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text drawn after `label` on the label's line, trimmed; nothing when
// no line starts with the label.
inline std::optional<std::string> valueAfter(const std::string& text, const std::string& label) {
    for (const std::string& line : textLines(text)) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, label.size(), label) != 0) continue;
        std::string rest = line.substr(start + label.size());
        const size_t a = rest.find_first_not_of(' ');
        const size_t b = rest.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : rest.substr(a, b - a + 1);
    }
    return std::nullopt;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
