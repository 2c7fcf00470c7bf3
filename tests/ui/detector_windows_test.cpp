// The detector windows headless: what they show of a readout, the shared
// scale, closing, their identity and when the frame draws them.
#include <gtest/gtest.h>

#include <string>

#include "detectors/polarization_text.h"
#include "panel_probe.h"
#include "ui/detector_plots.h"
#include "ui/value_fields.h"

namespace {

std::string windowName(const Element& detector) { return "###det" + std::to_string(detector.id); }

std::vector<Element*> detectors(AppState& app) {
    std::vector<Element*> out;
    for (Element& e : app.bench.elements)
        if (e.type == Detector) out.push_back(&e);
    return out;
}

// Shows the window of one detector only and opens its collapsible sections.
struct OneWindow : PanelProbe {
    Element* detector = nullptr;
    OneWindow(int example, size_t which) : PanelProbe(example) {
        detectorWindows = true;
        captureWindow = true;
        const std::vector<Element*> all = detectors(gui.app);
        for (Element* e : all) e->showWindow = false;
        detector = all.at(which);
        detector->showWindow = true;
        frame();
        // Taller than at first use, so nothing of the "More" section is clipped.
        ImGui::SetWindowSize(windowName(*detector).c_str(), ImVec2(330, kHeight));
    }
    const DetectorReadout& readout() { return gui.app.readouts.at(detector->id); }
    void openSections() {
        ImGuiWindow* w = ImGui::FindWindowByName(windowName(*detector).c_str());
        ASSERT_NE(w, nullptr);
        for (const char* label : {"More", "Per wavelength"}) w->StateStorage.SetInt(ImHashStr(label, 0, w->ID), 1);
    }
};

TEST(DetectorWindows, FiguresOfTheReadout) {
    struct Case {
        int example;
        size_t detector;
        bool interference;
        bool coherent;    // "Without interference" shown
        bool fringes;     // "Fringe visibility" shown: more than one beam
        bool dispersion;  // "Dispersion" and "Per wavelength" shown
        const char* polarization;
    };
    const Case cases[] = {
        {0, 0, true, false, false, true, "Unpolarized"},
        {4, 0, true, true, true, false, "Linear 0\xC2\xB0  (100% polarized)"},
        {4, 0, false, false, false, false, "Linear 0\xC2\xB0  (100% polarized)"},
        {6, 0, true, true, false, false, "Linear 90\xC2\xB0  (100% polarized)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("example " + std::to_string(c.example) + (c.interference ? "" : ", interference off"));
        OneWindow w(c.example, c.detector);
        w.gui.app.interference = c.interference;
        const std::string closed = w.frameText();
        const DetectorReadout& r = w.readout();
        EXPECT_EQ(valueAfter(closed, "Power received"), formatPower(r.power));
        EXPECT_EQ(valueAfter(closed, "Polarization"), describePolarization(r));
        EXPECT_EQ(describePolarization(r), c.polarization);
        EXPECT_EQ(valueAfter(closed, "Fringe visibility").has_value(), c.fringes);
        EXPECT_FALSE(contains(closed, "Rays received")) << "\"More\" starts closed";

        w.openSections();
        const std::string open = w.frameText();
        EXPECT_EQ(valueAfter(open, "Without interference").has_value(), c.coherent) << open;
        EXPECT_EQ(valueAfter(open, "Rays received"), std::to_string(r.rayCount));
        EXPECT_EQ(valueAfter(open, "Photocurrent").has_value(), true);
        EXPECT_EQ(valueAfter(open, "Stokes s1 s2 s3").has_value(), r.hasPolarization);
        EXPECT_TRUE(contains(open, "Polarization ellipse"));
        EXPECT_EQ(valueAfter(open, "Dispersion").has_value(), c.dispersion);
        EXPECT_EQ(contains(open, "| Wavelength | Position | Power |"), c.dispersion) << "the per-wavelength table";
        // One wavelength for a laser, a range for the lamp.
        EXPECT_EQ(valueAfter(open, "Wavelengths").has_value(), c.example == 0);
    }
}

TEST(DetectorWindows, PositionLineAndWavelengthScale) {
    struct Case {
        int example;
        bool shared;
        const char* line;
    };
    // Example 0's wavelength falls along the sensor, so its picture is
    // mirrored to run from blue to red.
    const Case cases[] = {
        {0, true, "+0.787 in mirrored  -  shared scale -0.787 in"},
        {0, false, "+0.787 in position (mirrored) -0.787 in"},
        {4, true, "-0.394 in shared scale +0.394 in"},
        {4, false, "-0.394 in position on sensor +0.394 in"},
    };
    for (const Case& c : cases) {
        OneWindow w(c.example, 0);
        w.gui.app.sharedDetectorScale = c.shared;
        const std::string text = w.frameText();
        EXPECT_TRUE(contains(text, c.line)) << text;
    }
    // The spectrometer's strip carries a wavelength scale with its unit at the end.
    OneWindow w(0, 0);
    EXPECT_TRUE(contains(w.frameText(), "400 500 600 700 nm")) << w.text;
}

TEST(DetectorWindows, ADetectorWithoutLightOrReadout) {
    PanelProbe p(-1);
    Element d;
    d.type = Detector;
    d.name = "Dark";
    d.size = 20;
    addElement(p.gui.app.bench, d);
    const int32_t id = p.gui.app.bench.elements.back().id;
    p.detectorWindows = true;
    p.captureWindow = true;
    for (bool traced : {false, true}) {
        SCOPED_TRACE(traced ? "traced, no hits" : "no readout yet");
        if (traced) updateTrace(p.gui.app);
        else p.gui.app.readouts.clear();
        p.frame(0);
        EXPECT_TRUE(contains(p.text, "No light reaches this detector")) << p.text;
        EXPECT_EQ(valueAfter(p.text, "Power received"), "0 mW");
        EXPECT_EQ(valueAfter(p.text, "Polarization"), "-");
        EXPECT_FALSE(contains(p.text, "Spectrum received"));
        EXPECT_EQ(p.gui.app.readouts.count(id), 1u) << "an empty readout stands in";
    }
}

TEST(DetectorWindows, SharedScaleDimsTheDimmerDetector) {
    // Example 6: the p arm after the analyzer gets less light than the s arm.
    PanelProbe p(6);
    std::vector<Element*> d = detectors(p.gui.app);
    ASSERT_EQ(d.size(), 2u);
    const DetectorReadout& bright = p.gui.app.readouts.at(d[0]->id);
    const DetectorReadout& dim = p.gui.app.readouts.at(d[1]->id);
    ASSERT_GT(bright.peakIrradiance, 1.5 * dim.peakIrradiance);
    const ScaleMaxima shared = sharedScaleMaxima(p.gui.app.bench, p.gui.app.readouts);
    auto fill = [&](const Element& e, const DetectorReadout& r) {
        const SensorScales s = sensorScales(e, r, shared, p.gui.app.sharedDetectorScale);
        const double top = *std::max_element(r.profile.begin(), r.profile.end());
        return top / s.profile;  // height of its peak in the plot
    };
    p.gui.app.sharedDetectorScale = true;
    EXPECT_NEAR(fill(*d[0], bright), 1, 1e-9);
    EXPECT_NEAR(fill(*d[1], dim), dim.peakIrradiance / bright.peakIrradiance, 1e-6);
    p.gui.app.sharedDetectorScale = false;
    EXPECT_NEAR(fill(*d[1], dim), 1, 1e-9);
}

TEST(DetectorWindows, CloseButtonHidesTheWindowUntilShownAgain) {
    PanelProbe p(4);
    p.detectorWindows = true;
    p.frame();
    Element& d = *detectors(p.gui.app).front();
    ImGuiWindow* w = ImGui::FindWindowByName(windowName(d).c_str());
    ASSERT_NE(w, nullptr);
    // The close button sits at the right end of the title bar.
    const ImRect bar = w->TitleBarRect();
    const float font = ImGui::GetFontSize();
    const ImVec2 close(bar.Max.x - ImGui::GetStyle().FramePadding.x - font / 2, bar.GetCenter().y);
    p.click(close);
    EXPECT_FALSE(d.showWindow);
    p.frame();
    EXPECT_FALSE(w->Active);
    d.showWindow = true;
    p.frame();
    EXPECT_TRUE(w->Active);

    // Renaming keeps the window, its place and size.
    ImGui::SetWindowPos(windowName(d).c_str(), ImVec2(600, 300));
    d.name = "Renamed";
    p.frame();
    EXPECT_EQ(ImGui::FindWindowByName(windowName(d).c_str()), w);
    EXPECT_EQ(w->Pos.x, 600);
    EXPECT_EQ(w->Pos.y, 300);
}

TEST(DetectorWindows, LeftOutWhileTheCanvasViewIsFitted) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(4));
    const std::string name = windowName(*detectors(gui.app).front());
    gui.frame();
    for (int frames = 1; gui.app.fitFramesLeft > 0 && frames < 10; ++frames) {
        ImGuiWindow* w = ImGui::FindWindowByName(name.c_str());
        EXPECT_TRUE(w == nullptr || !w->Active) << "drawn with " << gui.app.fitFramesLeft << " fit frames left";
        gui.frame();
    }
    gui.frame();
    ImGuiWindow* w = ImGui::FindWindowByName(name.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    // First use puts it over the canvas.
    EXPECT_FLOAT_EQ(w->Pos.x, gui.app.view.canvasX + 14);
    EXPECT_FLOAT_EQ(w->Pos.y, gui.app.view.canvasY + 14);
}

}  // namespace
