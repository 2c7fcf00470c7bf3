/*
 * Draws the feedback for the gesture in progress from the application state and the live pointer.
 * Placement, axis lock and rotation are tested independently, and the measuring overlays follow on
 * every call, so they come out on top. The placement ghost is a temporary element that never
 * enters the bench.
 */
#include "ui/gesture_overlays.h"

#include <cstdio>

#include <imgui.h>

#include "model/catalogue.h"
#include "ui/canvas_banner.h"
#include "ui/colours.h"
#include "ui/element_symbols.h"
#include "ui/measure_tool.h"
#include "ui/snap_grid.h"

namespace {

// Overlay texts sit below and to the right of the pointer.
ImVec2 besidePointer() {
    const ImVec2 m = ImGui::GetIO().MousePos;
    return ImVec2(m.x + 14, m.y + 10);
}

void placementPreview(ImDrawList* dl, const AppState& app) {
    const ImGuiIO& io = ImGui::GetIO();
    const int index = app.placingType;
    // An index past the catalogue or an invalid mouse position only drops the ghost; the banner
    // below is still drawn.
    if (index < int(elementCatalogue().size()) && ImGui::IsMousePosValid(&io.MousePos)) {
        Element e = createElement(index);
        // The ghost is placed at the snapped position, not at the raw pointer, and Alt is passed
        // on to the snapping.
        const WorldPoint at = snapToGrid(app.snapMode, screenToWorld(app.view, io.MousePos.x, io.MousePos.y), io.KeyAlt);
        e.x = at.x;
        e.y = at.y;
        drawElementSymbol(dl, app.view, e, SymbolGhost);
    }
    drawCanvasBanner(dl, app.view, kPlacementBanner, colours::bannerText, colours::accentFaint);
}

// A dashed line of 100 pieces across the whole canvas through the start
// position, along the free axis.
void axisLockGuide(ImDrawList* dl, const AppState& app) {
    const BenchView& v = app.view;
    const bool xOnly = app.drag.axisLock == AxisLock::XOnly;
    // Taken from where the drag began, so the guide stays put while the element moves.
    const ScreenPoint start = worldToScreen(v, app.drag.startX, app.drag.startY);
    const float length = xOnly ? v.canvasWidth : v.canvasHeight;
    for (int k = 0; k < 100; ++k) {
        // Each dash fills the first half of its slot: a 1000 px canvas gives 10 px slots with 5 px
        // drawn and 5 px left empty.
        const float a = length * float(k) / 100, b = length * (float(k) + 0.5f) / 100;
        if (xOnly) dl->AddLine(ImVec2(v.canvasX + a, start.y), ImVec2(v.canvasX + b, start.y), colours::accentFaint, 1.2f);
        else dl->AddLine(ImVec2(start.x, v.canvasY + a), ImVec2(start.x, v.canvasY + b), colours::accentFaint, 1.2f);
    }
    dl->AddText(besidePointer(), colours::accent, xOnly ? "X only" : "Y only");
}

void rotationReadout(ImDrawList* dl, const AppState& app) {
    const Element* e = findElement(app.bench, app.selectedId);
    // The selected id may no longer name an element; then there is no angle to show.
    if (!e) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\xC2\xB0", e->angle);
    dl->AddText(besidePointer(), colours::accent, text);
}

}  // namespace

void drawGestureOverlays(ImDrawList* dl, AppState& app, bool canvasHovered) {
    if (app.placingType >= 0 && canvasHovered) placementPreview(dl, app);
    const DragState& d = app.drag;
    // A pressed but not yet started move shows no guide.
    if (d.mode == DragMode::Move && d.started && d.axisLock != AxisLock::None) axisLockGuide(dl, app);
    if (d.mode == DragMode::Rotate) rotationReadout(dl, app);
    drawMeasureOverlays(dl, app, canvasHovered);
}
