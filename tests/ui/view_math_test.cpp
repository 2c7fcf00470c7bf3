/*
 * Checks the arithmetic that links bench millimetres to canvas pixels, and the zoom, scale and
 * label texts shown with it. Expected values are mostly worked out by hand, so a changed constant,
 * such as the 45 px fitting margin, shows up here as a wrong number. Views are written as left,
 * top, width, height, world centre x and y, then pixels per millimetre. Nothing is drawn: the
 * cases call free functions on local views, elements or an AppState, so they share no fixture and
 * need no order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "app/app_state.h"
#include "model/normalize.h"
#include "optics/geometry.h"
#include "ui/bench_canvas.h"
#include "ui/bench_view.h"

namespace {

TEST(BenchView, ScreenToWorldInvertsWorldToScreen) {
    const BenchView views[] = {
        {},
        {12.5f, 40, 1100, 800, 304.8, 228.6, 1.5},
        {-300, 7, 333, 61, -50, 1e4, 200},
        {0, 0, 1920, 1080, 0, 0, 0.05},
    };
    const WorldPoint points[] = {{0, 0}, {609.6, 457.2}, {-12.3, 77.7}, {1e4 + 0.5, -3}};
    for (const BenchView& v : views) {
        for (const WorldPoint& p : points) {
            const ScreenPoint s = worldToScreen(v, p.x, p.y);
            const WorldPoint back = screenToWorld(v, s.x, s.y);
            // Float pixels: exact to a small fraction of one pixel.
            const double tol = 0.01 / v.pixelsPerMm + 1e-3;
            // The 1e-3 mm term matters at 200 px/mm: world y 0 lies 2,000,000 px from the centre
            // at 1e4, where floats are 0.125 px apart. Rounding alone can then cost about 0.0003
            // mm, more than 0.01 / 200 = 0.00005.
            EXPECT_NEAR(back.x, p.x, tol);
            EXPECT_NEAR(back.y, p.y, tol);
        }
    }
    // Screen y grows downwards while bench y grows upwards.
    const BenchView v{0, 0, 200, 100, 0, 0, 2};
    EXPECT_FLOAT_EQ(worldToScreen(v, 10, 0).x, 120);
    EXPECT_FLOAT_EQ(worldToScreen(v, 0, 10).y, 30);
}

TEST(BenchView, FitCentresTheBoardWithinTheZoomLimits) {
    BenchView v{5, 30, 1100, 800, 0, 0, 1.5};
    fitViewToBoard(v, 24, 18);
    EXPECT_DOUBLE_EQ(v.centreX, 304.8);
    EXPECT_DOUBLE_EQ(v.centreY, 228.6);
    // Board sizes go in as inches: 24 x 18 is 609.6 x 457.2 mm. A 45 px margin on all sides leaves
    // 1010 x 710 px, and the height decides, since 710 / 457.2 = 1.553 is below 1010 / 609.6 =
    // 1.657.
    EXPECT_DOUBLE_EQ(v.pixelsPerMm, std::min(1010 / 609.6, 710 / 457.2));
    const ScreenPoint mid = worldToScreen(v, 304.8, 228.6);
    EXPECT_FLOAT_EQ(mid.x, 5 + 550);
    EXPECT_FLOAT_EQ(mid.y, 30 + 400);
    // The board with 45 px to spare on the tighter side.
    EXPECT_NEAR(worldToScreen(v, 0, 457.2).y, 30 + 45, 1e-3);

    // 10 px of room for 3048 mm would give about 0.003 px/mm, so the lower limit takes over.
    BenchView tiny{0, 0, 100, 100, 0, 0, 1};
    fitViewToBoard(tiny, 120, 120);
    EXPECT_DOUBLE_EQ(tiny.pixelsPerMm, kMinPixelsPerMm);
    BenchView small{0, 0, 50, 50, 0, 0, 1};  // negative room: still the lower limit
    fitViewToBoard(small, 24, 18);
    EXPECT_DOUBLE_EQ(small.pixelsPerMm, kMinPixelsPerMm);
    BenchView huge{0, 0, 100000, 100000, 0, 0, 1};
    fitViewToBoard(huge, 1, 1);
    EXPECT_DOUBLE_EQ(huge.pixelsPerMm, kMaxPixelsPerMm);
    BenchView empty{0, 0, 800, 600, 0, 0, 1};
    // A board without size must not leave an infinite zoom behind from a division by zero.
    fitViewToBoard(empty, 0, 0);
    EXPECT_TRUE(std::isfinite(empty.pixelsPerMm));
    EXPECT_LE(empty.pixelsPerMm, kMaxPixelsPerMm);

    AppState app;
    app.bench.boardWidth = 12;
    app.bench.boardDepth = 12;
    app.view = {0, 0, 400, 400, 0, 0, 1.5};
    fitView(app);
    EXPECT_DOUBLE_EQ(app.view.centreX, 152.4);
    EXPECT_DOUBLE_EQ(app.view.pixelsPerMm, 310 / 304.8);
}

TEST(BenchView, ZoomTextShowsNinetySixPixelsPerInchAsFullSize) {
    // The percentage is pixelsPerMm * 25.4 / 96, rounded: 1.5 gives 39.7, shown as 40%.
    EXPECT_EQ(zoomPercentText(1.5), "40%");
    EXPECT_EQ(zoomPercentText(96 / 25.4), "100%");
    EXPECT_EQ(zoomPercentText(200), "5292%");
    EXPECT_EQ(zoomPercentText(0.05), "1%");
}

TEST(BenchView, ZoomButtonsStepByAQuarterAndStopAtTheLimits) {
    const struct {
        double from;
        bool zoomIn;
        double to;
    } cases[] = {{1.5, true, 1.875}, {1.5, false, 1.2}, {180, true, 200}, {200, true, 200},
                 {0.06, false, 0.05}, {0.05, false, 0.05}};
    // Zooming out divides by 1.25, so it undoes a step in unless a limit cut that step short: 1.5
    // / 1.25 = 1.2, while 180 * 1.25 = 225 stops at 200.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(zoomButtonStep(c.from, c.zoomIn), c.to) << c.from;
}

TEST(BenchView, ScaleNumbersInInchesOrWholeMillimetres) {
    const char* inches[] = {"0", "1", "2", "3", "24"};
    // Rounded from the exact length, not added up from rounded inches: 24 * 25.4 = 609.6 gives
    // 610, where 24 * 25 would give 600.
    const char* mm[] = {"0", "25", "51", "76", "610"};
    const int64_t at[] = {0, 1, 2, 3, 24};
    for (size_t i = 0; i < std::size(at); ++i) {
        EXPECT_EQ(scaleNumberText(at[i], true), inches[i]);
        EXPECT_EQ(scaleNumberText(at[i], false), mm[i]);
    }
}

TEST(BenchView, ScaleStepIsOneTwoSixThenDoubling) {
    const struct {
        double pxPerInch;
        float uiScale;
        int32_t step;
    } cases[] = {
        {38.1, 1, 1}, {34, 1, 1}, {20, 1, 2}, {17, 1, 2}, {16.9, 1, 6}, {4, 1, 12},
        {2.0, 1, 24}, {1.27, 1, 48}, {38.1, 1.5f, 2}, {0.01, 1, 6144},
    };
    // The expected step is the smallest that spans 34 px times uiScale. At 16.9 px per inch two
    // inches give 33.8 px, so 6 is taken; at scale 1.5 the need is 51 px, which moves 38.1 on to
    // 2.
    for (const auto& c : cases) EXPECT_EQ(scaleStepInches(c.pxPerInch, c.uiScale), c.step) << c.pxPerInch;
    EXPECT_GT(scaleStepInches(0, 1), 0);  // a degenerate zoom does not hang
}

TEST(BenchView, SelectionBoxFollowsTheBodyFrameAndGrowsByTheMargin) {
    Element det;
    det.type = Detector;
    det.size = 20;
    det.x = 100;
    det.y = 50;
    det.angle = 90;
    normalizeElement(det);
    const BenchView v{0, 0, 400, 400, 100, 50, 2};
    const auto q = selectionBox(v, det, 5);
    // Detector body: u in -7..0, half width 12; the axis points up (+Y), the
    // across direction to -X. Margin 5 px = 2.5 mm.
    const double expect[4][2] = {{-9.5, -14.5}, {2.5, -14.5}, {2.5, 14.5}, {-9.5, 14.5}};
    for (int i = 0; i < 4; ++i) {
        const WorldPoint w = screenToWorld(v, q[size_t(i)].x, q[size_t(i)].y);
        // Turns the corner back into the body frame about (100, 50). The comparison goes by index,
        // so the order of the corners is checked too.
        const double u = w.y - 50, vv = -(w.x - 100);
        EXPECT_NEAR(u, expect[i][0], 1e-4) << i;
        EXPECT_NEAR(vv, expect[i][1], 1e-4) << i;
    }
}

TEST(CanvasLabels, DetectorPowerAndLockMark) {
    AppState app;
    Element det;
    det.type = Detector;
    det.id = 3;
    det.name = "Sensor";
    EXPECT_EQ(elementLabel(app, det), "Sensor");  // no readout yet: the name alone
    app.readouts[3].power = 2.5;
    EXPECT_EQ(elementLabel(app, det), "Sensor  2.500 mW");
    // The label uses the one power format: half a milliwatt reads in µW.
    app.readouts[3].power = 0.5;
    // The two bytes are the UTF-8 form of the micro sign; the hex escape ends at W because W is
    // not a hex digit.
    EXPECT_EQ(elementLabel(app, det), "Sensor  500.00 \xC2\xB5W");
    det.locked = true;
    EXPECT_EQ(elementLabel(app, det), "Sensor  500.00 \xC2\xB5W  [locked]");

    Element mirror;
    mirror.type = Mirror;
    mirror.id = 3;  // same id, but only detectors show a power
    mirror.name = "M1";
    EXPECT_EQ(elementLabel(app, mirror), "M1");
}

}  // namespace
