// The Measure tool through headless frames: the three clicks, the snap
// names in the readout, Alt, and switching tools.
#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "optics/geometry.h"
#include "ui/measure_tool.h"

TEST(MeasureTool, LensFocusToSensorCentreThenClear) {
    Element lens = catalogueElement(kBiconvexLens, 150, 200);
    Element det = catalogueElement(kDetector, 400, 200, 180);
    CanvasGui gui{lens, det};
    // Close enough that the focus and the sensor centre are apart on screen.
    gui.app.view.pixelsPerMm = 3;
    gui.app.view.centreX = 275;
    gui.frame();
    const LensData d = lensData(gui.element(0), referenceWavelength);
    const double focusX = gui.element(0).x + d.nodalRear + d.efl;

    gui.pressKey(GLFW_KEY_M);
    gui.click(gui.at(focusX, 200));
    EXPECT_EQ(gui.app.measure.state, MeasureState::Stretching);
    EXPECT_EQ(gui.app.measure.startLabel, "Rear focus F'");
    gui.click(gui.at(400, 200));
    ASSERT_EQ(gui.app.measure.state, MeasureState::Done);
    const std::vector<std::string> lines = measurementReadout(gui.app.measure, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Rear focus F'  to  Sensor centre");
    EXPECT_NEAR(gui.app.measure.endX - gui.app.measure.startX, 400 - focusX, 1e-9);

    // Another tool keeps the measurement on the screen; Esc clears it.
    gui.pressKey(GLFW_KEY_V);
    EXPECT_EQ(gui.app.measure.state, MeasureState::Done);
    gui.pressKey(GLFW_KEY_M);
    gui.click(gui.at(300, 300));
    EXPECT_EQ(gui.app.measure.state, MeasureState::Idle) << "the third click clears";
}

TEST(MeasureTool, AltPlacesFreePointsWithoutNames) {
    CanvasGui gui{catalogueElement(kDetector, 300, 200)};
    gui.app.activeTool = CanvasTool::Measure;
    gui.app.snapMode = SnapMode::Holes;
    const ImVec2 a = gui.at(300, 200), b = gui.at(350, 230);
    gui.click(a, 0, {.alt = true});
    gui.mouseAt(b);
    gui.holdModifiers({.alt = true});
    gui.frame();
    EXPECT_FALSE(gui.app.measure.hoverSnap.snapped);
    gui.click(b, 0, {.alt = true});
    const MeasureTool& m = gui.app.measure;
    ASSERT_EQ(m.state, MeasureState::Done);
    EXPECT_EQ(m.startX, gui.world(a).x);
    EXPECT_EQ(m.endY, gui.world(b).y);
    EXPECT_EQ(measurementReadout(m, true).size(), 2u);
    EXPECT_EQ(gui.element(0).x, 300) << "measuring moves nothing";
}
