// Keyboard shortcuts through real frames: the Ctrl commands, the canvas
// keys, and the conditions under which keys are left alone.
#include <functional>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/shortcuts.h"
#include "headless_gui.h"
#include "layout/layout_file.h"
#include "examples/examples.h"
#include "model/catalogue.h"
#include "optics/geometry.h"

namespace {

constexpr int kFlatMirror = 4;

using Mods = HeadlessGui::Modifiers;
const Mods kCtrl{.ctrl = true};
const Mods kCtrlShift{.ctrl = true, .shift = true};
const Mods kShift{.shift = true};

// Two mirrors and a history of three states: mirror 1 at x = 10, 20, 30.
void setUpHistory(HeadlessGui& gui) {
    Bench bench;
    Element m = createElement(kFlatMirror);
    m.x = 10;
    m.y = 100;
    addElement(bench, m);
    m.x = 200;
    addElement(bench, m);
    adoptBench(gui.app, bench);
    gui.frame();
    // A frame follows each edit so that it is recorded as a state of its own; both edits before
    // one frame would leave a single step from 10 to 30.
    for (double x : {20.0, 30.0}) {
        gui.app.bench.elements[0].x = x;
        gui.frame();
    }
    // A failed ASSERT leaves only this function, which must return void for it; the calling test
    // runs on.
    ASSERT_EQ(gui.app.history.size(), 3u);
}

// Looks the element up anew on each call, so no reference is held across an undo that may replace
// the bench.
double firstX(const HeadlessGui& gui) { return gui.app.bench.elements[0].x; }

}  // namespace

TEST(Shortcuts, UndoRedoAtBothEndsOfTheHistory) {
    struct Step {
        int key;
        Mods mods;
        double expectX;
    };
    // From the newest state: redo does nothing, undo walks back to the
    // oldest, undo there does nothing, and both redo keys walk forward.
    const Step steps[] = {
        {GLFW_KEY_Y, kCtrl, 30},        {GLFW_KEY_Z, kCtrlShift, 30}, {GLFW_KEY_Z, kCtrl, 20},
        {GLFW_KEY_Z, kCtrl, 10},        {GLFW_KEY_Z, kCtrl, 10},      {GLFW_KEY_Z, kCtrlShift, 20},
        {GLFW_KEY_Y, kCtrl, 30},        {GLFW_KEY_Y, kCtrl, 30},
        {GLFW_KEY_Z, {.super = true}, 20},  // the command key counts as Ctrl
    };
    HeadlessGui gui;
    setUpHistory(gui);
    int n = 0;
    // Each step starts where the one before left the bench, so the rows cannot be reordered: x
    // goes 30, 30, 20, 10, 10, 20, 30, 30, 20.
    for (const Step& s : steps) {
        gui.pressKey(s.key, s.mods);
        EXPECT_DOUBLE_EQ(firstX(gui), s.expectX) << "step " << n;
        n++;
    }
    // The last step leaves the bench at 20 with 30 still to redo, so the three states include one
    // ahead of the present.
    EXPECT_EQ(gui.app.history.size(), 3u) << "undo and redo record nothing";
}

TEST(Shortcuts, IgnoredWhileTypingInATextField) {
    HeadlessGui gui;
    setUpHistory(gui);
    char text[32] = "";
    bool focus = true;
    auto field = [&] {
        ImGui::Begin("typing test");
        // Focus is asked for once; asking in each frame would hide a key that took it away from
        // the field.
        if (focus) ImGui::SetKeyboardFocusHere();
        focus = false;
        ImGui::InputText("##name", text, sizeof text);
        ImGui::End();
    };
    // The first frame asks for the focus and the second lets it take hold before a key arrives.
    gui.frame(field);
    gui.frame(field);
    const int32_t selected = gui.app.bench.elements[0].id;
    // R and Delete act on the selected element; with none selected the checks below would pass
    // without proving anything.
    gui.app.selectedId = selected;
    // The field is drawn in the key's frames too, because ImGui drops the active state of a widget
    // that is no longer submitted. An undo getting through would show as x = 20.
    gui.pressKey(GLFW_KEY_Z, kCtrl, field);
    EXPECT_DOUBLE_EQ(firstX(gui), 30);
    gui.pressKey(GLFW_KEY_R, {}, field);
    gui.pressKey(GLFW_KEY_DELETE, {}, field);
    EXPECT_DOUBLE_EQ(gui.app.bench.elements[0].angle, 0);
    EXPECT_EQ(gui.app.bench.elements.size(), 2u);
    EXPECT_EQ(gui.app.selectedId, selected);
}

TEST(Shortcuts, IgnoredWhileAPopupIsOpen) {
    HeadlessGui gui;
    setUpHistory(gui);
    bool open = true;
    auto popup = [&] {
        ImGui::Begin("popup test");
        // Opened once, and in the same window as BeginPopup, since ImGui derives a popup's ID from
        // the ID stack where it is opened.
        if (open) ImGui::OpenPopup("menu");
        open = false;
        if (ImGui::BeginPopup("menu")) {
            ImGui::TextUnformatted("an open menu");
            ImGui::EndPopup();
        }
        ImGui::End();
    };
    gui.frame(popup);
    gui.app.selectedId = gui.app.bench.elements[0].id;
    gui.pressKey(GLFW_KEY_Z, kCtrl, popup);
    gui.pressKey(GLFW_KEY_R, {}, popup);
    // Esc comes last because it can close the popup, after which undo and R would act again. The
    // selection must survive it.
    gui.pressKey(GLFW_KEY_ESCAPE, {}, popup);
    EXPECT_DOUBLE_EQ(firstX(gui), 30);
    EXPECT_DOUBLE_EQ(gui.app.bench.elements[0].angle, 0);
    EXPECT_NE(gui.app.selectedId, 0);
}

// Esc closes a menu of the menu bar and the canvas's context menu; the keys
// work again afterwards.
TEST(Shortcuts, EscapeClosesTheOpenMenuOrPopup) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    // Cancels the fit still due, so that the view stays put and onLens, worked out once below,
    // keeps pointing at the lens.
    gui.app.fitFramesLeft = 0;
    gui.frame();
    gui.frame();
    ImGuiIO& io = ImGui::GetIO();
    auto popupOpen = [] { return GImGui->OpenPopupStack.Size > 0; };
    // Moving, pressing and releasing each get a frame, because ImGui finds clicks by comparing the
    // button state of one frame with the last.
    auto click = [&](ImVec2 at, int button) {
        io.MousePos = at;
        gui.frame();
        io.MouseDown[button] = true;
        gui.frame();
        io.MouseDown[button] = false;
        gui.frame();
    };
    // The "File" menu, found by moving the pointer along the menu bar.
    auto openFileMenu = [&] {
        ImGuiWindow* bar = ImGui::FindWindowByName("##MainMenuBar");
        if (!bar) return false;
        // Rebuilds the ID that ImGui gives the menu title, hashing "##menubar" and then "File"
        // from the bar window's own ID. A renamed menu would no longer be found.
        const ImGuiID file = ImHashStr("File", 0, ImHashStr("##menubar", 0, bar->ID));
        // Steps of 4 pixels cannot jump over a title wider than that. If none is hit before 400
        // the function returns false and the case fails.
        for (float x = 0; x < 400; x += 4) {
            io.MousePos = ImVec2(x, bar->Pos.y + bar->Size.y / 2);
            gui.frame();
            if (GImGui->HoveredId != file) continue;
            click(io.MousePos, 0);
            return popupOpen();
        }
        return false;
    };
    const Element& lens = gui.app.bench.elements[1];
    const BenchVec c = bodyCentre(lens);
    const ScreenPoint onLens = worldToScreen(gui.app.view, c.x, c.y);

    struct Case {
        const char* what;
        std::function<bool()> open;
    } cases[] = {
        {"File menu", openFileMenu},
        {"context menu", [&] {
             click(ImVec2(onLens.x, onLens.y), 1);
             return popupOpen();
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.open()) << c.what;
        // Selected only after the menu is open, since the clicks that open it may change the
        // selection themselves.
        gui.app.selectedId = lens.id;
        gui.pressKey(GLFW_KEY_ESCAPE);
        EXPECT_FALSE(popupOpen()) << c.what;
        EXPECT_EQ(gui.app.selectedId, lens.id) << c.what << ": the Esc that closes it does nothing else";
        gui.pressKey(GLFW_KEY_ESCAPE);
        EXPECT_EQ(gui.app.selectedId, 0) << c.what << ": the next Esc reaches the canvas";
    }

}

TEST(Shortcuts, NudgeRotateAndDelete) {
    struct Case {
        int key;
        Mods mods;
        SnapMode snap;
        double dx, dy, dAngle;
    };
    // Steps are in millimetres: 25.4 for a hole, 25.4 / 2 = 12.7, 25.4 / 4 = 6.35, and 25.4 / 16 =
    // 1.5875 with snapping off. Up raises y, and Shift turns R the other way.
    const Case cases[] = {
        {GLFW_KEY_RIGHT, {}, SnapMode::Holes, 25.4, 0, 0},
        {GLFW_KEY_LEFT, {}, SnapMode::Off, -1.5875, 0, 0},
        {GLFW_KEY_UP, {}, SnapMode::QuarterInch, 0, 6.35, 0},
        {GLFW_KEY_DOWN, {}, SnapMode::HalfInch, 0, -12.7, 0},
        {GLFW_KEY_R, {}, SnapMode::Off, 0, 0, 15},
        {GLFW_KEY_R, kShift, SnapMode::Off, 0, 0, -15},
        {GLFW_KEY_R, kCtrl, SnapMode::Off, 0, 0, 0},  // keys with Ctrl are not canvas keys
    };
    for (const Case& c : cases) {
        // A fresh GUI for each case keeps one nudge from adding to the next.
        HeadlessGui gui;
        setUpHistory(gui);
        Element& e = gui.app.bench.elements[1];
        // A copy, because e refers to the very element that the key changes.
        const Element before = e;
        gui.app.selectedId = e.id;
        gui.app.snapMode = c.snap;
        gui.pressKey(c.key, c.mods);
        const Element& after = gui.app.bench.elements[1];
        // The step is added to the position as it stands, not rounded to a multiple: from 200 the
        // right key gives 225.4, although 9 x 25.4 = 228.6 is the nearest multiple.
        EXPECT_DOUBLE_EQ(after.x, before.x + c.dx) << c.key;
        EXPECT_DOUBLE_EQ(after.y, before.y + c.dy) << c.key;
        EXPECT_DOUBLE_EQ(after.angle - before.angle, c.dAngle) << c.key;
    }
}

TEST(Shortcuts, NudgeKeepsThePositionInItsRange) {
    HeadlessGui gui;
    setUpHistory(gui);
    Element& e = gui.app.bench.elements[1];
    e.x = 1e7;  // the farthest an element may stand
    e.y = -1e7;
    gui.app.selectedId = e.id;
    gui.app.snapMode = SnapMode::Holes;
    // Both keys push outward from the limits. Without clamping x would become 10000025.4, a
    // difference a double holds easily, so the comparison would catch it.
    gui.pressKey(GLFW_KEY_RIGHT);
    gui.pressKey(GLFW_KEY_DOWN);
    EXPECT_DOUBLE_EQ(gui.app.bench.elements[1].x, 1e7);
    EXPECT_DOUBLE_EQ(gui.app.bench.elements[1].y, -1e7);
}

TEST(Shortcuts, LockedElementOnlyDeletes) {
    HeadlessGui gui;
    setUpHistory(gui);
    Element& e = gui.app.bench.elements[0];
    e.locked = true;
    gui.app.selectedId = e.id;
    gui.pressKey(GLFW_KEY_RIGHT);
    gui.pressKey(GLFW_KEY_R);
    EXPECT_DOUBLE_EQ(gui.app.bench.elements[0].x, 30);
    EXPECT_DOUBLE_EQ(gui.app.bench.elements[0].angle, 0);
    // The lock stops moving and turning but not deleting, and Backspace serves as a delete key
    // here.
    gui.pressKey(GLFW_KEY_BACKSPACE);
    EXPECT_EQ(gui.app.bench.elements.size(), 1u);
    // 0 means that nothing is selected; the ID of the deleted element must not stay behind.
    EXPECT_EQ(gui.app.selectedId, 0);
}

// Four things are under way at once, and each Esc ends just the foremost: placing an element, then
// the finished measurement, then the Measure tool, and last the selection.
TEST(Shortcuts, EscapeStepsBackOneThingAtATime) {
    HeadlessGui gui;
    setUpHistory(gui);
    gui.app.selectedId = gui.app.bench.elements[0].id;
    gui.app.activeTool = CanvasTool::Measure;
    gui.app.measure.state = MeasureState::Done;
    gui.app.placingType = 5;

    gui.pressKey(GLFW_KEY_ESCAPE);
    EXPECT_EQ(gui.app.placingType, -1);
    EXPECT_EQ(gui.app.measure.state, MeasureState::Done);
    gui.pressKey(GLFW_KEY_ESCAPE);
    EXPECT_EQ(gui.app.measure.state, MeasureState::Idle);
    EXPECT_EQ(gui.app.activeTool, CanvasTool::Measure);
    gui.pressKey(GLFW_KEY_ESCAPE);
    EXPECT_EQ(gui.app.activeTool, CanvasTool::Select);
    EXPECT_NE(gui.app.selectedId, 0);
    gui.pressKey(GLFW_KEY_ESCAPE);
    EXPECT_EQ(gui.app.selectedId, 0);
}

TEST(Shortcuts, ToolAndViewKeys) {
    HeadlessGui gui;
    setUpHistory(gui);
    gui.app.placingType = 3;
    gui.pressKey(GLFW_KEY_M);
    EXPECT_EQ(gui.app.activeTool, CanvasTool::Measure);
    EXPECT_EQ(gui.app.placingType, -1);
    // Set again because M has just cleared it; V has to end the placing by itself.
    gui.app.placingType = 3;
    gui.pressKey(GLFW_KEY_V);
    EXPECT_EQ(gui.app.activeTool, CanvasTool::Select);
    EXPECT_EQ(gui.app.placingType, -1);
    // F asks for a fit, which the canvas carries out in the same frame.
    for (int i = 0; i < 5; i++) gui.frame();
    // The frames above use up any fit still due. The scale set by hand must then survive a plain
    // frame, or the change seen after F could come from that earlier fit.
    gui.app.view.pixelsPerMm = 77;
    gui.frame();
    ASSERT_EQ(gui.app.view.pixelsPerMm, 77);
    gui.pressKey(GLFW_KEY_F);
    EXPECT_NE(gui.app.view.pixelsPerMm, 77);
}

TEST(Shortcuts, DuplicateNewAndSave) {
    HeadlessGui gui;
    setUpHistory(gui);
    gui.app.selectedId = gui.app.bench.elements[0].id;
    gui.pressKey(GLFW_KEY_D, kCtrl);
    EXPECT_EQ(gui.app.bench.elements.size(), 3u);
    // The copy is appended, so it stands at index 2, and the selection moves from the original to
    // it.
    EXPECT_EQ(gui.app.selectedId, gui.app.bench.elements[2].id);

    // No current file: Ctrl+S asks for a name (here the text dialog) instead of writing.
    gui.app.nativeDialogsAvailable = false;
    gui.pressKey(GLFW_KEY_S, kCtrl);
    // With native dialogs off the question is an ImGui popup, which a headless run can count on
    // the popup stack.
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << "the fallback save dialog is up";
    EXPECT_TRUE(gui.app.currentFile.empty());
}

TEST(Shortcuts, NewBench) {
    HeadlessGui gui;
    setUpHistory(gui);
    // As if just saved: no question (see unsaved_changes_test.cpp).
    gui.app.savedLayout = writeLayout(gui.app.bench);
    gui.pressKey(GLFW_KEY_N, kCtrl);
    EXPECT_TRUE(gui.app.bench.elements.empty());
    EXPECT_EQ(gui.app.statusMessage, "New empty bench");
    // The new bench starts a history of its own: undo can no longer reach the three states
    // recorded before.
    EXPECT_FALSE(canUndo(gui.app));
}
