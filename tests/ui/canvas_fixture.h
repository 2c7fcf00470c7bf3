// A headless GUI showing a bench of a few elements on the canvas, with the
// view settled, for driving the canvas with scripted pointer input.
#pragma once

#include <cmath>
#include <initializer_list>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/headless_gui.h"
#include "model/catalogue.h"

// Catalogue entries used by the canvas tests.
inline constexpr int kFlatMirror = 4;
inline constexpr int kBiconvexLens = 9;
inline constexpr int kDetector = 18;

inline Element catalogueElement(int index, double x, double y, double angle = 0) {
    Element e = createElement(index);
    e.x = x;
    e.y = y;
    e.angle = angle;
    return e;
}

struct CanvasGui : HeadlessGui {
    explicit CanvasGui(std::initializer_list<Element> elements) {
        Bench bench;
        for (const Element& e : elements) addElement(bench, e);
        adoptBench(app, bench);
        for (int i = 0; i < 6; ++i) frame();  // the fit settles over the first frames
    }
    // The screen point of a bench point, on whole pixels as the GUI
    // library keeps the pointer.
    ImVec2 at(double x, double y) const {
        const ScreenPoint s = worldToScreen(app.view, x, y);
        return ImVec2(std::floor(s.x), std::floor(s.y));
    }
    WorldPoint world(ImVec2 p) const { return screenToWorld(app.view, p.x, p.y); }
    Element& element(size_t i) { return app.bench.elements[i]; }

    // Moves the pointer down the open popup until the item is under it and
    // clicks it. False when no open popup has the item.
    bool clickMenuItem(const char* label) {
        ImGuiContext& g = *GImGui;
        if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
        ImGuiWindow* w = g.OpenPopupStack.back().Window;
        const ImGuiID id = ImHashStr(label, 0, w->ID);
        for (float y = w->Pos.y + 2; y < w->Pos.y + w->Size.y; y += 3) {
            mouseAt(ImVec2(w->Pos.x + w->Size.x / 2, y));
            frame();
            if (g.HoveredId != id) continue;
            mouseButton(0, true);
            frame();
            mouseButton(0, false);
            frame();
            return true;
        }
        return false;
    }
    bool popupOpen() const { return !GImGui->OpenPopupStack.empty(); }
};

// Whether v lies on the grid base + k * step for a whole k.
inline bool onGrid(double v, double base, double step) {
    const double k = (v - base) / step;
    return std::abs(k - std::round(k)) < 1e-9;
}
