// Keys are read from the GUI library's per-frame key state, indexed by the
// window library's key codes. "Ctrl" is Control or Super (the command key).
#include "app/shortcuts.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/unsaved_changes.h"
#include "model/normalize.h"
#include "model/units.h"
#include "ui/edit_commands.h"

namespace {

bool pressed(int key, bool repeat = false) { return ImGui::IsKeyPressed(key, repeat); }

// Esc during a move or a rotation puts the element back where the gesture
// found it and ends the gesture; the button may still be held.
bool cancelGesture(AppState& app) {
    DragState& d = app.drag;
    if (d.mode != DragMode::Move && d.mode != DragMode::Rotate) return false;
    if (Element* e = findElement(app.bench, app.selectedId)) {
        if (d.mode == DragMode::Move && d.started) {
            e->x = d.startX;
            e->y = d.startY;
        } else if (d.mode == DragMode::Rotate) {
            e->angle = d.rotateStartAngle;
        }
    }
    d = DragState{};
    return true;
}

void canvasKeys(AppState& app, bool shift) {
    if (pressed(GLFW_KEY_DELETE) || pressed(GLFW_KEY_BACKSPACE)) deleteSelected(app);
    if (pressed(GLFW_KEY_F)) app.fitRequested = true;
    if (pressed(GLFW_KEY_V)) {
        app.activeTool = CanvasTool::Select;
        app.placingType = -1;
    }
    if (pressed(GLFW_KEY_M)) {
        app.activeTool = CanvasTool::Measure;
        app.placingType = -1;
    }
    if (pressed(GLFW_KEY_ESCAPE) && !cancelGesture(app)) {
        if (app.placingType >= 0) app.placingType = -1;
        else if (app.measure.state != MeasureState::Idle)
            app.measure.state = MeasureState::Idle;
        else if (app.activeTool == CanvasTool::Measure)
            app.activeTool = CanvasTool::Select;
        else app.selectedId = 0;
    }

    Element* e = findElement(app.bench, app.selectedId);
    if (!e || e->locked) return;
    if (pressed(GLFW_KEY_R, true)) {
        e->angle += shift ? -15 : 15;
        normalizeElement(*e);
    }
    const double step = nudgeStep(app.snapMode);
    const double x = e->x, y = e->y;
    if (pressed(GLFW_KEY_LEFT, true)) e->x -= step;
    if (pressed(GLFW_KEY_RIGHT, true)) e->x += step;
    if (pressed(GLFW_KEY_UP, true)) e->y += step;
    if (pressed(GLFW_KEY_DOWN, true)) e->y -= step;
    // Held keys repeat without end; the position keeps to its range.
    if (e->x != x || e->y != y) normalizeElement(*e);
}

void ctrlKeys(AppState& app, bool shift) {
    if (pressed(GLFW_KEY_Z)) {
        if (shift) redo(app);
        else undo(app);
    }
    if (pressed(GLFW_KEY_Y)) redo(app);
    if (pressed(GLFW_KEY_D)) duplicateSelected(app);
    if (pressed(GLFW_KEY_N)) runDocumentCommand(app, DocumentCommand::NewBench);
    if (pressed(GLFW_KEY_O)) runDocumentCommand(app, DocumentCommand::Open);
    if (pressed(GLFW_KEY_S)) saveDocument(app, shift);
}

// Esc closes the open menu, context menu or drop-down: this GUI library
// version does so only with keyboard navigation on, and while one is open
// every other key is left alone. A modal dialog answers Esc itself. True
// when Esc was used up.
bool closePopupOnEscape() {
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size == 0 || !pressed(GLFW_KEY_ESCAPE)) return false;
    int keep = 0;  // up to and with the topmost modal
    for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i) {
        const ImGuiWindow* w = g.OpenPopupStack[i].Window;
        if (w && (w->Flags & ImGuiWindowFlags_Modal)) {
            keep = i + 1;
            break;
        }
    }
    if (keep == g.OpenPopupStack.Size) return false;
    ImGui::ClosePopupToLevel(keep, true);
    return true;
}

}  // namespace

double nudgeStep(SnapMode snapMode) {
    switch (snapMode) {
    case SnapMode::QuarterInch: return 6.35;
    case SnapMode::HalfInch: return 12.7;
    case SnapMode::Holes: return kMmPerInch;
    case SnapMode::Off: break;
    }
    return 1.5875;  // 1/16 in
}

bool keyboardBusy() {
    const ImGuiContext& g = *GImGui;
    const bool typing = g.IO.WantTextInput || (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID);
    return typing || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void handleShortcuts(AppState& app) {
    if (closePopupOnEscape() || keyboardBusy()) return;
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl || io.KeySuper;
    if (ctrl) ctrlKeys(app, io.KeyShift);
    else canvasKeys(app, io.KeyShift);
}
