// The canvas through real headless frames with scripted pointer input:
// moving with the snap grid and the axis lock, rotating by a handle,
// locked elements, panning, the context menu, placing and zooming.
#include <gtest/gtest.h>

#include <cmath>

#include "app/history.h"
#include "model/units.h"
#include "canvas_fixture.h"
#include "ui/canvas_interaction.h"
#include "ui/hit_test.h"
#include "ui/snap_grid.h"

namespace {

using Mods = HeadlessGui::Modifiers;

// An off-grid lens and an off-grid mirror, away from each other.
CanvasGui twoElements() {
    // The order matters: the tests reach the lens as element(0) and the mirror as element(1), and
    // they repeat these positions and the 7 degree angle as literals. Changing a number here means
    // changing it in them too.
    return CanvasGui{catalogueElement(kBiconvexLens, 200.3, 150.9), catalogueElement(kFlatMirror, 400.2, 300.7, 7)};
}

}  // namespace

// Off and bypass hand the point back unchanged. Quarter and half inch grids start at 0, while
// holes lie at 12.7 + k * 25.4. For holes, 0 gives k = -0.5, which rounds away from zero to -1 and
// so to -12.7; 25.4 gives k = 0.5, which rounds to 1 and so to 38.1.
TEST(SnapToGrid, RoundsEachAxisToTheGridHalvesAwayFromZero) {
    struct Case {
        SnapMode mode;
        bool bypass;
        double x, y, ex, ey;
    };
    const Case cases[] = {
        {SnapMode::Off, false, 1.234, -5.678, 1.234, -5.678},
        {SnapMode::Holes, true, 1.234, -5.678, 1.234, -5.678},  // Alt
        {SnapMode::QuarterInch, false, 3.175, -3.175, 6.35, -6.35},
        {SnapMode::QuarterInch, false, 3.17, 9.5, 0, 6.35},
        {SnapMode::HalfInch, false, 6.35, 19.0, 12.7, 12.7},
        {SnapMode::Holes, false, 0, 25.4, -12.7, 38.1},  // exact halves between holes
        {SnapMode::Holes, false, 24, 1, 12.7, 12.7},
    };
    for (const Case& c : cases) {
        const WorldPoint q = snapToGrid(c.mode, {c.x, c.y}, c.bypass);
        EXPECT_NEAR(q.x, c.ex, 1e-12) << int(c.mode) << " " << c.x;
        EXPECT_NEAR(q.y, c.ey, 1e-12) << int(c.mode) << " " << c.y;
    }
}

// At 1 px per mm the plate is only 2 px thick, so it counts as 6 px and is hit up to 3 + 5 = 8 px
// from its centre. Its 25.4 px height is over the minimum and keeps its true half of 12.7, giving
// a reach of 17.7 px. The cases probe 0.1 px to either side of both limits.
TEST(HitTest, ThinBodiesWidenToSixPixelsBeforeTheMargin) {
    BenchView view;  // 1 px per mm, bench origin at the canvas centre
    view.canvasWidth = view.canvasHeight = 1000;
    view.pixelsPerMm = 1;
    Element plate;  // a plate beam splitter: 2 mm thick, 25.4 mm tall
    plate.type = BeamSplitter;
    plate.size = 25.4;
    const struct {
        float x, y;
        bool hit;
    } cases[] = {
        {500 + 7.9f, 500, true},       // 3 px half body + 5 px margin
        {500 + 8.1f, 500, false},
        {500, 500 - 12.7f - 4.9f, true},  // half width + margin
        {500, 500 - 12.7f - 5.1f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTestElement(view, plate, {c.x, c.y}), c.hit) << c.x << " " << c.y;
}

TEST(CanvasMove, PressAndReleaseWithinThreePixelsKeepsThePosition) {
    CanvasGui gui = twoElements();
    // With snapping on, a press wrongly taken for a move would pull the off-grid lens to a hole,
    // so even a tiny drag would show up in the position.
    gui.app.snapMode = SnapMode::Holes;
    const size_t entries = gui.app.history.size();
    const ImVec2 p = gui.at(200.3, 150.9);
    // The offset (2, 1) is about 2.2 px long, under the threshold of three.
    gui.drag(p, ImVec2(p.x + 2, p.y + 1));
    EXPECT_EQ(gui.app.selectedId, gui.element(0).id);
    EXPECT_EQ(gui.element(0).x, 200.3);
    EXPECT_EQ(gui.element(0).y, 150.9);
    // A click that only selects must not leave an undo step.
    EXPECT_EQ(gui.app.history.size(), entries);
}

TEST(CanvasMove, DragLandsOnTheGridAndIsOneUndoStep) {
    struct Case {
        SnapMode mode;
        Mods mods;
        double base, step;  // 0 step: free
    };
    const Case cases[] = {
        {SnapMode::QuarterInch, {}, 0, 6.35},
        {SnapMode::HalfInch, {}, 0, 12.7},
        {SnapMode::Holes, {}, 12.7, 25.4},
        {SnapMode::Holes, {.alt = true}, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own GUI, so that neither the position nor the history carries over
        // from the one before.
        CanvasGui gui = twoElements();
        gui.app.snapMode = c.mode;
        const size_t entries = gui.app.history.size();
        const ImVec2 from = gui.at(200.3, 150.9);
        const ImVec2 to(from.x + 83, from.y - 41);
        gui.drag(from, to, 0, c.mods, 6);
        const Element& lens = gui.element(0);
        if (c.step > 0) {
            EXPECT_TRUE(onGrid(lens.x, c.base, c.step)) << int(c.mode) << " x " << lens.x;
            EXPECT_TRUE(onGrid(lens.y, c.base, c.step)) << int(c.mode) << " y " << lens.y;
        } else {
            // The expected position is the start plus the pointer's travel on the bench, not the
            // pointer's own position: at() floors to whole pixels, so the press is slightly off
            // the lens centre and that offset has to stay.
            const WorldPoint w = gui.world(to), w0 = gui.world(from);
            EXPECT_NEAR(lens.x, 200.3 + (w.x - w0.x), 1e-6);
            EXPECT_NEAR(lens.y, 150.9 + (w.y - w0.y), 1e-6);
        }
        // Being on the grid is not enough, since a lens that only jumped to the nearest hole from
        // its start would pass too. Such a jump is at most 12.7 mm per axis, well short of 40.
        EXPECT_GT(lens.x, 200.3 + 40);
        EXPECT_EQ(gui.app.history.size(), entries + 1) << "the whole drag is one step";
        undo(gui.app);
        // The element is fetched again instead of read through lens, a reference into the vector
        // that would be stale if undo replaced its contents.
        EXPECT_EQ(gui.element(0).x, 200.3);
        EXPECT_EQ(gui.element(0).y, 150.9);
    }
}

TEST(CanvasMove, ShiftLocksTheAxisChosenAfreshEachFrame) {
    CanvasGui gui = twoElements();
    const ImVec2 from = gui.at(200.3, 150.9);
    // The final false leaves the button down, so the pointer move further down continues this same
    // drag. With 60 px across against 20 px up, the lock takes X.
    gui.drag(from, ImVec2(from.x + 60, from.y - 20), 0, {.shift = true}, 4, false);
    EXPECT_EQ(gui.app.drag.axisLock, AxisLock::XOnly);
    EXPECT_EQ(gui.element(0).y, 150.9);
    EXPECT_GT(gui.element(0).x, 230);

    // Now mostly upwards from the start: the lock turns to Y.
    gui.mouseAt(ImVec2(from.x + 10, from.y - 70));
    gui.frame();
    EXPECT_EQ(gui.app.drag.axisLock, AxisLock::YOnly);
    // X is back at exactly its starting value although the drag had already carried it past 230.
    // The offset is therefore taken from the start of the drag and not added up frame by frame.
    EXPECT_EQ(gui.element(0).x, 200.3);
    EXPECT_GT(gui.element(0).y, 180);

    gui.mouseButton(0, false);
    gui.frame();
    EXPECT_EQ(gui.app.drag.mode, DragMode::None);
    EXPECT_EQ(gui.app.drag.axisLock, AxisLock::None);
}

// The mirror starts at 7 degrees, and it is the resulting angle that is stepped, not the turn.
// With Shift, 7 + 3.4 = 10.4 goes to 15 and 7 - 3.4 = 3.6 goes to 0; stepping the turn itself
// would have left both at 7. Without modifiers the angle goes to whole degrees, and Alt leaves it
// free.
TEST(CanvasRotate, HandleStepsTheAbsoluteAngle) {
    struct Case {
        Mods mods;
        double turn;
        double shiftExpect;  // -1: not a Shift case
    };
    const Case cases[] = {
        {{}, 3.4, -1},
        {{.shift = true}, 3.4, 15},
        {{.shift = true}, -3.4, 0},
        {{.alt = true}, 3.4, -1},
    };
    for (const Case& c : cases) {
        CanvasGui gui = twoElements();
        Element& mirror = gui.element(1);
        // Close up, so that a pixel of the pointer is a small angle.
        gui.app.view.pixelsPerMm = 8;
        gui.app.view.centreX = mirror.x;
        gui.app.view.centreY = mirror.y;
        gui.app.selectedId = mirror.id;
        // Runs a frame with the new view and selection before the handle is pressed.
        gui.frame();
        const ScreenPoint corner = selectionBox(gui.app.view, mirror, 5)[2];
        const ImVec2 from(std::floor(corner.x), std::floor(corner.y));
        // The pointer turns about the element's position by `turn` degrees.
        const ImVec2 centre = gui.at(mirror.x, mirror.y);
        const double a = -c.turn * kDegToRad;  // screen y points down
        const double dx = from.x - centre.x, dy = from.y - centre.y;
        const ImVec2 to(std::floor(float(centre.x + dx * std::cos(a) - dy * std::sin(a))),
                        std::floor(float(centre.y + dx * std::sin(a) + dy * std::cos(a))));
        // Flooring to pixels makes the real turn differ a little from c.turn. The angle is
        // therefore measured from the pixel actually used, about the mirror's exact position and
        // not the floored centre.
        auto pointerAngle = [&](ImVec2 p) {
            const WorldPoint w = gui.world(p);
            return std::atan2(w.y - 300.7, w.x - 400.2) * kRadToDeg;
        };
        const double free = 7 + pointerAngle(to) - pointerAngle(from);
        gui.drag(from, to, 0, c.mods, 3);
        const double angle = gui.element(1).angle;
        // The free angle carries rounding error and needs a tolerance, while the stepped ones are
        // whole numbers and can be compared exactly.
        if (c.mods.alt) EXPECT_NEAR(angle, free, 1e-9);
        else if (c.mods.shift) EXPECT_EQ(angle, c.shiftExpect) << "from 7 degrees, free " << free;
        else EXPECT_EQ(angle, std::round(free));
        // Guards against a handle that was never grabbed: the expected results are all about 3
        // degrees or more away from the starting 7.
        EXPECT_GT(std::abs(angle - 7), 2) << c.turn;
        EXPECT_DOUBLE_EQ(gui.element(1).x, 400.2) << "rotating does not move";
    }
}

TEST(CanvasLocked, SelectedButNeitherMovedNorTurnedByTheMouse) {
    CanvasGui gui = twoElements();
    Element& mirror = gui.element(1);
    mirror.locked = true;
    gui.app.selectedId = mirror.id;
    gui.frame();
    // From where a handle would be, and from the body.
    const ScreenPoint corner = selectionBox(gui.app.view, mirror, 5)[2];
    gui.drag(ImVec2(corner.x, corner.y), ImVec2(corner.x + 40, corner.y + 30));
    // Worked out only after the first drag, because that drag may have moved the view.
    const ImVec2 body = gui.at(400.2, 300.7);
    gui.drag(body, ImVec2(body.x + 50, body.y));
    EXPECT_EQ(gui.app.selectedId, gui.element(1).id);
    EXPECT_EQ(gui.element(1).x, 400.2);
    EXPECT_EQ(gui.element(1).angle, 7);

    // Its context menu still turns it.
    gui.click(body, 1);
    ASSERT_TRUE(gui.popupOpen());
    // The label has to match the menu's byte for byte, as clickMenuItem finds the item by its
    // hash. The two escapes are the degree sign in UTF-8.
    ASSERT_TRUE(gui.clickMenuItem("Rotate +90\xC2\xB0"));
    EXPECT_EQ(gui.element(1).angle, 97);
    EXPECT_FALSE(gui.popupOpen());
}

TEST(CanvasContextMenu, RightClickOpensItRightDragPans) {
    CanvasGui gui = twoElements();
    const ImVec2 lens = gui.at(200.3, 150.9);
    const double centreX = gui.app.view.centreX;

    gui.drag(lens, ImVec2(lens.x + 4, lens.y), 1);
    EXPECT_FALSE(gui.popupOpen()) << "4 px is a drag";
    EXPECT_NEAR(gui.app.view.centreX, centreX - 4 / gui.app.view.pixelsPerMm, 1e-3);

    // The pan carried the lens 4 px to the right along with the pointer, so the click follows it
    // there.
    gui.click(ImVec2(lens.x + 4, lens.y), 1);
    ASSERT_TRUE(gui.popupOpen());
    EXPECT_EQ(gui.app.selectedId, gui.element(0).id);
    ASSERT_TRUE(gui.clickMenuItem("Locked"));
    EXPECT_TRUE(gui.element(0).locked);

    gui.click(gui.at(300, 400), 1);  // empty board
    EXPECT_FALSE(gui.popupOpen());

    // at() uses the panned view, so this lands 4 px left of the lens centre, still within its
    // reach. The lens is locked by now, which does not stop the menu from duplicating it.
    gui.click(gui.at(200.3 - 4 / gui.app.view.pixelsPerMm, 150.9), 1);
    ASSERT_TRUE(gui.clickMenuItem("Duplicate"));
    EXPECT_EQ(gui.app.bench.elements.size(), 3u);
    gui.click(gui.at(200.3 - 4 / gui.app.view.pixelsPerMm, 150.9), 1);
    ASSERT_TRUE(gui.clickMenuItem("Delete"));
    EXPECT_EQ(gui.app.bench.elements.size(), 2u);
}

TEST(CanvasPan, LeftDragOnEmptySpaceDeselectsAndPans) {
    CanvasGui gui = twoElements();
    gui.app.selectedId = gui.element(0).id;
    const ImVec2 from = gui.at(300, 400);
    const double cx = gui.app.view.centreX, cy = gui.app.view.centreY;
    gui.drag(from, ImVec2(from.x - 30, from.y + 20), 2);  // middle button
    EXPECT_NE(gui.app.selectedId, 0) << "the middle button does not deselect";
    // Starts from the same screen point as the middle button drag, so the two pans add up to 60 px
    // and 40 px in the checks below.
    gui.drag(from, ImVec2(from.x - 30, from.y + 20));
    EXPECT_EQ(gui.app.selectedId, 0);
    const double ppm = gui.app.view.pixelsPerMm;
    EXPECT_NEAR(gui.app.view.centreX, cx + 60 / ppm, 1e-3);
    EXPECT_NEAR(gui.app.view.centreY, cy + 40 / ppm, 1e-3);
}

// The mirrors are 2 mm apart and the pointer is between them, within reach of both. The later
// element in the vector counts as the upper one until the other is selected.
TEST(CanvasHover, SelectedElementWinsOverTheOneDrawnAbove) {
    CanvasGui gui{catalogueElement(kFlatMirror, 300, 200), catalogueElement(kFlatMirror, 300, 202)};
    gui.mouseAt(gui.at(300, 201));
    gui.frame();
    EXPECT_EQ(gui.app.hoveredId, gui.element(1).id) << "topmost";
    gui.app.selectedId = gui.element(0).id;
    gui.frame();
    EXPECT_EQ(gui.app.hoveredId, gui.element(0).id) << "selected";
    gui.mouseAt(gui.at(10, 10));
    gui.frame();
    EXPECT_EQ(gui.app.hoveredId, 0);
}

TEST(CanvasPlace, ShiftClickPlacesSeveralAPlainClickOne) {
    CanvasGui gui = twoElements();
    gui.app.snapMode = SnapMode::Holes;
    gui.app.placingType = kBiconvexLens;
    gui.click(gui.at(101, 202), 0, {.shift = true});
    gui.click(gui.at(151, 252), 0, {.shift = true});
    EXPECT_EQ(gui.app.placingType, kBiconvexLens);
    gui.click(gui.at(201, 302));
    EXPECT_EQ(gui.app.placingType, -1);
    ASSERT_EQ(gui.app.bench.elements.size(), 5u);
    const Element& last = gui.element(4);
    EXPECT_EQ(last.type, Lens);
    EXPECT_EQ(gui.app.selectedId, last.id);
    // The last click at (201, 302) is nearest to hole 7 across and 11 up: 12.7 + 7 * 25.4 = 190.5
    // and 12.7 + 11 * 25.4 = 292.1.
    EXPECT_NEAR(last.x, 190.5, 1e-9);
    EXPECT_NEAR(last.y, 292.1, 1e-9);
    EXPECT_EQ(gui.app.statusMessage, "Placed " + last.name);
    // Three placements on top of the one entry the history starts with.
    EXPECT_EQ(gui.app.history.size(), 4u) << "one step per placement";
}

TEST(CanvasWheel, ZoomsAboutThePointer) {
    CanvasGui gui = twoElements();
    const ImVec2 p = gui.at(123, 234);
    const WorldPoint before = gui.world(p);
    const double ppm = gui.app.view.pixelsPerMm;
    gui.mouseAt(p);
    gui.wheel(2);
    gui.frame();
    // Each wheel notch multiplies the scale by 1.15, so two give 1.3225.
    EXPECT_NEAR(gui.app.view.pixelsPerMm, ppm * 1.15 * 1.15, 1e-9);
    const WorldPoint after = gui.world(p);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
}

TEST(CanvasGesture, EndsQuietlyWhenItsElementGoesAndEscCancelsIt) {
    CanvasGui gui = twoElements();
    const ImVec2 from = gui.at(200.3, 150.9);
    gui.drag(from, ImVec2(from.x + 50, from.y), 0, {}, 3, false);
    // The press has selected the lens, so Delete removes the very element being dragged. The move
    // and the release that follow must cope with it being gone.
    gui.pressKey(GLFW_KEY_DELETE);
    gui.mouseAt(ImVec2(from.x + 90, from.y));
    gui.frame();
    gui.mouseButton(0, false);
    gui.frame();
    EXPECT_EQ(gui.app.bench.elements.size(), 1u);
    EXPECT_EQ(gui.app.drag.mode, DragMode::None);

    // Esc in the middle of a move puts the element back.
    const size_t entries = gui.app.history.size();
    const ImVec2 mirror = gui.at(400.2, 300.7);
    gui.drag(mirror, ImVec2(mirror.x + 50, mirror.y + 30), 0, {}, 3, false);
    ASSERT_NE(gui.element(0).x, 400.2);
    gui.pressKey(GLFW_KEY_ESCAPE);
    EXPECT_EQ(gui.element(0).x, 400.2);
    EXPECT_EQ(gui.element(0).y, 300.7);
    EXPECT_NE(gui.app.selectedId, 0) << "Esc ended the move, not the selection";
    // The button was still down when Esc came. Letting go must neither move the mirror again nor
    // add an undo step.
    gui.mouseButton(0, false);
    gui.frame();
    EXPECT_EQ(gui.element(0).x, 400.2);
    EXPECT_EQ(gui.app.history.size(), entries);
}

TEST(CanvasStatus, PointerPositionInBothUnits) {
    // 254 mm is 10 in and 127 mm is 5 in. The flag picks the unit that leads; inches get three
    // decimals and millimetres one.
    EXPECT_EQ(pointerPositionText(254, 127, true), "X 10.000 in  Y 5.000 in     (254.0 mm, 127.0 mm)");
    EXPECT_EQ(pointerPositionText(254, 127, false), "X 254.0 mm  Y 127.0 mm     (10.000 in, 5.000 in)");
    CanvasGui gui = twoElements();
    const ImVec2 p = gui.at(254, 127);
    gui.mouseAt(p);
    gui.frame();
    // The expected text is built from the floored pixel, as its bench point is usually not exactly
    // (254, 127).
    EXPECT_EQ(gui.app.cursorText, pointerPositionText(gui.world(p).x, gui.world(p).y, true));
    gui.mouseAt(ImVec2(5, 300));  // over the Elements panel
    gui.frame();
    EXPECT_TRUE(gui.app.cursorText.empty());
}
