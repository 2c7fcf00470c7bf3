// The pointer step runs in named steps, in this order every frame: hover,
// wheel zoom, presses (left, then right or middle), the gesture update, the
// end of a gesture, the cursor, the pointer position text and the context
// menu. Every step looks its element up by id and does nothing when it is
// gone.
#include "ui/canvas_interaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "model/catalogue.h"
#include "model/normalize.h"
#include "model/units.h"
#include "ui/element_context_menu.h"
#include "ui/hit_test.h"
#include "ui/measure_tool.h"
#include "ui/snap_grid.h"

namespace {

// A move starts once the pointer is this far from its press point.
constexpr float kMoveThreshold = 3.0f;
// A right press released closer than this to its press point is a click.
constexpr float kClickReach = 4.0f;

struct Pointer {
    ScreenPoint screen;
    WorldPoint world;
    bool valid = false;  // the window knows where the pointer is
    bool shift = false;
    bool alt = false;
};

Pointer readPointer(const AppState& app) {
    const ImGuiIO& io = ImGui::GetIO();
    Pointer p;
    p.valid = ImGui::IsMousePosValid(&io.MousePos);
    p.screen = {io.MousePos.x, io.MousePos.y};
    if (p.valid) p.world = screenToWorld(app.view, p.screen.x, p.screen.y);
    p.shift = io.KeyShift;
    p.alt = io.KeyAlt;
    return p;
}

// Step 1: the element under the pointer (the selected one wins over those
// drawn above it) and whether a rotation handle is under it.
bool updateHover(AppState& app, const Pointer& p) {
    const Element* selected = findElement(app.bench, app.selectedId);
    if (app.activeTool == CanvasTool::Select && selected && !selected->locked &&
        cornerHandleHit(app.view, *selected, p.screen))
        return true;
    if (selected && hitTestElement(app.view, *selected, p.screen)) {
        app.hoveredId = selected->id;
        return false;
    }
    const auto& elements = app.bench.elements;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (hitTestElement(app.view, *it, p.screen)) {
            app.hoveredId = it->id;
            break;
        }
    }
    return false;
}

// Step 2: zoom about the pointer, which keeps its bench point.
void wheelZoom(AppState& app, const Pointer& p, float wheel) {
    BenchView& v = app.view;
    v.pixelsPerMm = std::clamp(v.pixelsPerMm * std::pow(1.15, double(wheel)), kMinPixelsPerMm, kMaxPixelsPerMm);
    v.centreX = p.world.x - (double(p.screen.x) - v.canvasX - double(v.canvasWidth) / 2) / v.pixelsPerMm;
    v.centreY = p.world.y + (double(p.screen.y) - v.canvasY - double(v.canvasHeight) / 2) / v.pixelsPerMm;
}

void placeElement(AppState& app, const Pointer& p) {
    const int index = app.placingType;
    if (index >= int(elementCatalogue().size()) || app.bench.elements.size() >= kMaxBenchElements) {
        app.statusMessage = "A bench holds at most " + std::to_string(kMaxBenchElements) + " elements";
        app.placingType = -1;
        return;
    }
    Element e = createElement(index);
    const WorldPoint at = snapToGrid(app.snapMode, p.world, p.alt);
    e.x = at.x;
    e.y = at.y;
    const Element& added = addElement(app.bench, e);
    app.selectedId = added.id;
    app.statusMessage = "Placed " + added.name;
    if (!p.shift) app.placingType = -1;
}

void startPan(AppState& app, const Pointer& p) {
    app.drag.mode = DragMode::Pan;
    app.drag.panPressX = p.screen.x;
    app.drag.panPressY = p.screen.y;
}

void startRotate(AppState& app, const Pointer& p) {
    const Element* e = findElement(app.bench, app.selectedId);
    if (!e) return;
    app.drag = DragState{};
    app.drag.mode = DragMode::Rotate;
    app.drag.rotateStartAngle = e->angle;
    app.drag.rotateStartPointerAngle = std::atan2(p.world.y - e->y, p.world.x - e->x) * kRadToDeg;
}

void selectOrMove(AppState& app, const Pointer& p) {
    app.selectedId = app.hoveredId;
    const Element* e = findElement(app.bench, app.selectedId);
    if (!e || e->locked) return;  // a locked element is selected, not dragged
    app.drag = DragState{};
    app.drag.mode = DragMode::Move;
    app.drag.offsetX = e->x - p.world.x;
    app.drag.offsetY = e->y - p.world.y;
    app.drag.startX = e->x;
    app.drag.startY = e->y;
}

// Step 3: a left press, first matching case.
void leftPress(AppState& app, const Pointer& p, bool cornerHovered) {
    if (app.placingType >= 0) {
        placeElement(app, p);
    } else if (app.activeTool == CanvasTool::Measure) {
        measureClick(app, p.alt);
    } else if (cornerHovered) {
        startRotate(app, p);
    } else if (app.hoveredId != 0) {
        selectOrMove(app, p);
    } else {
        app.selectedId = 0;
        startPan(app, p);
    }
}

// Step 4: right and middle presses pan; a right press remembers what it
// may open the context menu of.
void otherPress(AppState& app, const Pointer& p) {
    const bool right = ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    if (!right && !ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) return;
    startPan(app, p);
    app.contextTargetId = right ? app.hoveredId : 0;
}

void updateMove(AppState& app, const Pointer& p) {
    DragState& d = app.drag;
    if (!d.started) d.started = ImGui::IsMouseDragging(ImGuiMouseButton_Left, kMoveThreshold);
    if (!d.started) return;
    Element* e = findElement(app.bench, app.selectedId);
    if (!e) {
        d = DragState{};  // the element went away (undo, delete): the drag ends here
        return;
    }
    const WorldPoint R{p.world.x + d.offsetX, p.world.y + d.offsetY};
    WorldPoint Q = snapToGrid(app.snapMode, R, p.alt);
    d.axisLock = AxisLock::None;
    if (p.shift) {
        // Decided afresh every frame from the unsnapped offset.
        if (std::abs(R.x - d.startX) >= std::abs(R.y - d.startY)) {
            d.axisLock = AxisLock::XOnly;
            Q.y = d.startY;
        } else {
            d.axisLock = AxisLock::YOnly;
            Q.x = d.startX;
        }
    }
    e->x = Q.x;
    e->y = Q.y;
}

void updateRotate(AppState& app, const Pointer& p) {
    Element* e = findElement(app.bench, app.selectedId);
    if (!e) {
        app.drag = DragState{};
        return;
    }
    // A press on a handle that does not move leaves the angle as it was.
    if (ImGui::GetIO().MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] <= 0) return;
    const double pointerAngle = std::atan2(p.world.y - e->y, p.world.x - e->x) * kRadToDeg;
    e->angle = steppedAngle(pointerAngle + app.drag.rotateStartAngle - app.drag.rotateStartPointerAngle, p.shift, p.alt);
    normalizeElement(*e);
}

void updatePan(AppState& app) {
    const ImVec2 d = ImGui::GetIO().MouseDelta;
    app.view.centreX -= double(d.x) / app.view.pixelsPerMm;
    app.view.centreY += double(d.y) / app.view.pixelsPerMm;
}

// Step 5, every frame, also with the pointer off the canvas. The press
// frame only starts a gesture.
void updateGesture(AppState& app, const Pointer& p, bool pressedNow) {
    if (!p.valid || pressedNow) return;
    switch (app.drag.mode) {
    case DragMode::Move: updateMove(app, p); break;
    case DragMode::Rotate: updateRotate(app, p); break;
    case DragMode::Pan: updatePan(app); break;
    case DragMode::None: break;
    }
}

bool anyButtonDown() {
    return ImGui::IsMouseDown(ImGuiMouseButton_Left) || ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
           ImGui::IsMouseDown(ImGuiMouseButton_Middle);
}

// Step 6: all buttons up. A right click that stayed within 4 px of its
// press point on an element opens that element's menu.
void endGesture(AppState& app, const Pointer& p) {
    if (app.drag.mode == DragMode::None || anyButtonDown()) return;
    const DragState& d = app.drag;
    const float dx = p.screen.x - d.panPressX, dy = p.screen.y - d.panPressY;
    const bool rightClick = d.mode == DragMode::Pan && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                            dx * dx + dy * dy < kClickReach * kClickReach;
    if (rightClick && app.contextTargetId != 0 && findElement(app.bench, app.contextTargetId)) {
        app.selectedId = app.contextTargetId;
        openElementContextMenu();
    }
    app.drag.mode = DragMode::None;
    app.drag.started = false;
    app.drag.axisLock = AxisLock::None;
}

// Step 7.
void setCursor(const AppState& app, bool cornerHovered) {
    const DragMode m = app.drag.mode;
    if (m == DragMode::Pan) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    else if (cornerHovered || m == DragMode::Rotate || m == DragMode::Move || app.hoveredId != 0)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

}  // namespace

double steppedAngle(double angle, bool shift, bool alt) {
    if (alt) return angle;
    const double step = shift ? 15.0 : 1.0;
    return std::round(angle / step) * step;
}

std::string pointerPositionText(double x, double y, bool inchUnits) {
    char text[128];
    if (inchUnits)
        std::snprintf(text, sizeof text, "X %.3f in  Y %.3f in     (%.1f mm, %.1f mm)", x / kMmPerInch, y / kMmPerInch,
                      x, y);
    else
        std::snprintf(text, sizeof text, "X %.1f mm  Y %.1f mm     (%.3f in, %.3f in)", x, y, x / kMmPerInch,
                      y / kMmPerInch);
    return text;
}

void canvasPointerStep(AppState& app, bool hovered) {
    const Pointer p = readPointer(app);
    hovered = hovered && p.valid;
    app.hoveredId = 0;
    bool cornerHovered = false;
    if (hovered && app.drag.mode == DragMode::None && app.placingType < 0) cornerHovered = updateHover(app, p);

    const float wheel = ImGui::GetIO().MouseWheel;
    if (hovered && wheel != 0) wheelZoom(app, p, wheel);

    bool pressedNow = false;
    if (hovered && app.drag.mode == DragMode::None && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        leftPress(app, p, cornerHovered);
        pressedNow = true;
    }
    if (hovered && app.drag.mode == DragMode::None) {
        otherPress(app, p);
        pressedNow = pressedNow || app.drag.mode != DragMode::None;
    }
    updateGesture(app, p, pressedNow);
    endGesture(app, p);

    if (hovered) setCursor(app, cornerHovered);
    if (hovered) app.cursorText = pointerPositionText(p.world.x, p.world.y, app.inchUnits);
    else app.cursorText.clear();

    elementContextMenu(app);
}
