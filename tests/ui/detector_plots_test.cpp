// The figures behind the detector windows' pictures: shared scale, column
// mapping, wavelength ticks, strip colour, spectrum bars, ellipse, placement.
#include "ui/detector_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

Element detector(int32_t id, double size) {
    Element d;
    d.id = id;
    d.type = Detector;
    d.size = size;
    return d;
}

DetectorReadout readoutWithPeak(size_t pixels, float peak, float spectrumPeak, double spectrumSpan) {
    DetectorReadout r;
    r.profile.assign(pixels, 0.0f);
    r.profileRed = r.profileGreen = r.profileBlue = r.profile;
    r.profile[pixels / 2] = peak;
    r.profileGreen[pixels / 2] = 0.5f * peak;
    r.spectrum.assign(600, 0.0f);
    r.spectrum[300] = spectrumPeak;
    r.spectrumMin = 500;
    r.spectrumMax = 500 + spectrumSpan;
    return r;
}

TEST(DetectorScale, SharedMaximaArePerUnitLengthAndPerNanometre) {
    Bench bench;
    bench.elements = {detector(1, 10), detector(2, 40), detector(3, 5)};
    Element lens;
    lens.id = 4;
    lens.type = Lens;
    bench.elements.push_back(lens);
    std::map<int32_t, DetectorReadout> readouts;
    // 1 mW in a 10 mm / 100 px pixel = 10 mW/mm; 2 mW in a 40 mm / 64 px
    // pixel = 3.2 mW/mm: the larger raw value is the smaller irradiance.
    readouts[1] = readoutWithPeak(100, 1.0f, 0.2f, 20);   // 0.2 mW over 20/600 nm = 6 mW/nm
    readouts[2] = readoutWithPeak(64, 2.0f, 0.5f, 200);   // 0.5 mW over 200/600 nm = 1.5 mW/nm
    readouts[3] = DetectorReadout{};                     // no light: empty lists
    readouts[4] = readoutWithPeak(8, 1000.0f, 1000.0f, 1);  // not a detector
    const ScaleMaxima m = sharedScaleMaxima(bench, readouts);
    EXPECT_NEAR(m.irradiance, 10.0, 1e-9);
    EXPECT_NEAR(m.colour, 5.0, 1e-9);
    EXPECT_NEAR(m.spectrum, 6.0, 1e-6);

    // A detector without a readout, or with nothing at all, adds nothing.
    bench.elements.push_back(detector(9, 10));
    EXPECT_NEAR(sharedScaleMaxima(bench, readouts).irradiance, 10.0, 1e-9);
    EXPECT_EQ(sharedScaleMaxima(bench, {}).irradiance, 0.0);
}

TEST(DetectorColumns, RangesCoverEveryPixelInOrder) {
    struct Case {
        int32_t columns, count;
    };
    for (const Case c : {Case{60, 512}, Case{300, 4096}, Case{300, 8}, Case{61, 61}, Case{97, 600}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + std::to_string(c.count) + " pixels");
        int32_t nextPixel = 0;
        for (int32_t col = 0; col < c.columns; ++col) {
            const PixelRange r = columnRange(col, c.columns, c.count, false);
            ASSERT_LE(r.lo, r.hi);
            ASSERT_LT(r.hi, c.count);
            // No pixel is skipped; with fewer pixels than columns one repeats.
            if (r.lo != nextPixel) {
                ASSERT_EQ(r.lo, nextPixel - 1) << col;
            }
            nextPixel = r.hi + 1;
            const PixelRange m = columnRange(c.columns - 1 - col, c.columns, c.count, true);
            EXPECT_EQ(m.lo, r.lo);
            EXPECT_EQ(m.hi, r.hi);
        }
        EXPECT_EQ(nextPixel, c.count);
    }
}

TEST(DetectorColumns, NarrowPeaksSurviveAndMirroringReverses) {
    // 4096 pixels on 300 columns: a one-pixel peak anywhere shows in its column.
    std::vector<float> pixels(4096, 0.0f);
    pixels[4000] = 7.0f;
    pixels[3] = 2.0f;
    const std::vector<float> cols = columnMaxima(pixels, 300, false);
    ASSERT_EQ(cols.size(), 300u);
    EXPECT_EQ(cols[293], 7.0f);  // column 293 shows pixels 4000..4013
    EXPECT_EQ(cols[0], 2.0f);
    float total = 0;
    for (float v : cols) total += v;
    EXPECT_EQ(total, 9.0f) << "each peak in exactly one column";

    const std::vector<float> mirrored = columnMaxima(pixels, 300, true);
    EXPECT_EQ(mirrored[299], 2.0f);
    EXPECT_EQ(mirrored[299 - 293], 7.0f);

    // Fewer pixels than columns: each pixel spans several columns.
    const std::vector<float> wide = columnMaxima({1, 2, 3, 4, 5, 6, 7, 8}, 80, false);
    EXPECT_EQ(wide[0], 1.0f);
    EXPECT_EQ(wide[9], 1.0f);
    EXPECT_EQ(wide[10], 2.0f);
    EXPECT_EQ(wide[79], 8.0f);

    // A detector that received nothing may have no pixels at all.
    EXPECT_EQ(columnMaxima({}, 60, true), std::vector<float>(60, 0.0f));
}

TEST(WavelengthScale, TickStepFollowsTheSpan) {
    const std::pair<double, double> cases[] = {
        {1000, 200}, {600.5, 200}, {600, 100}, {301, 100}, {300, 50}, {121, 50},
        {120, 20},   {51, 20},     {50, 10},   {21, 10},   {20, 5},   {0.5, 5},
    };
    for (const auto& [span, step] : cases) EXPECT_EQ(wavelengthTickStep(span), step) << span;
}

// Every character 6 px wide, like a small fixed font.
float fixedWidth(const char* text) { return 6.0f * float(std::strlen(text)); }

TEST(WavelengthScale, TicksLabelsAndSkipping) {
    // 420..680 nm over 260 px: step 50, ticks at 450..650 one px per nm.
    const WavelengthScale s = layoutWavelengthScale(420, 680, 260, fixedWidth, 6);
    ASSERT_EQ(s.ticks.size(), 5u);
    EXPECT_FLOAT_EQ(s.ticks[0], 30);
    EXPECT_FLOAT_EQ(s.ticks[4], 230);
    ASSERT_EQ(s.labels.size(), 5u);
    EXPECT_EQ(s.labels[0].text, "450");
    EXPECT_FLOAT_EQ(s.labels[0].x, 30 - 9);  // centred: 18 px wide
    EXPECT_EQ(s.labels[4].text, "650 nm");    // the last tick carries the unit
    EXPECT_FLOAT_EQ(s.labels[4].x, 230 - 18);

    // Crowded: the same range over 110 px puts ticks 21.2 px apart; a
    // label 18 px wide needs 24 px, so every other one is left out, and the
    // ticks all stay.
    const WavelengthScale crowded = layoutWavelengthScale(420, 680, 110, fixedWidth, 6);
    EXPECT_EQ(crowded.ticks.size(), 5u);
    ASSERT_EQ(crowded.labels.size(), 3u);
    EXPECT_EQ(crowded.labels[0].text, "450");
    EXPECT_EQ(crowded.labels[1].text, "550");
    // "650 nm" (36 px) centred on its tick at 97.3 would leave the strip:
    // kept inside.
    EXPECT_EQ(crowded.labels[2].text, "650 nm");
    EXPECT_FLOAT_EQ(crowded.labels[2].x, 110 - 36);

    // A label at the very edge is moved inside, and one that would then
    // come too near the one before is dropped.
    const WavelengthScale edge = layoutWavelengthScale(400, 410, 40, fixedWidth, 6);
    ASSERT_EQ(edge.ticks.size(), 3u);  // 400, 405, 410
    ASSERT_FALSE(edge.labels.empty());
    EXPECT_FLOAT_EQ(edge.labels[0].x, 0);
    EXPECT_EQ(edge.labels.size(), 1u) << "\"410 nm\" would overlap \"400\"";

    // Degenerate ranges draw nothing.
    for (auto [l, r] : {std::pair{500.0, 500.0}, {600.0, 500.0}, {NAN, 500.0}, {400.0, INFINITY}})
        EXPECT_TRUE(layoutWavelengthScale(l, r, 200, fixedWidth, 6).ticks.empty()) << l << " " << r;
}

TEST(DetectorPictures, StripColourGammaAndSpectrumBars) {
    const StripColour c = stripColour(1.0f, 0.25f, 0.0f, 2.0);
    EXPECT_NEAR(c.r, std::pow(0.5, 0.55), 1e-6);
    EXPECT_NEAR(c.g, std::pow(0.125, 0.55), 1e-6);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(stripColour(5, 5, 5, 1).r, 1.0f) << "brighter than the scale saturates";
    EXPECT_EQ(stripColour(1, 1, 1, 0).g, 0.0f);

    EXPECT_DOUBLE_EQ(spectrumBarHeight(0.5, 2, false), 0.25);
    EXPECT_DOUBLE_EQ(spectrumBarHeight(4, 2, false), 1);
    EXPECT_DOUBLE_EQ(spectrumBarHeight(2, 2, true), 1);
    EXPECT_NEAR(spectrumBarHeight(0.02, 2, true), 0.5, 1e-12);  // two of four decades
    EXPECT_DOUBLE_EQ(spectrumBarHeight(1e-5, 2, true), 0) << "below four decades";
    EXPECT_DOUBLE_EQ(spectrumBarHeight(0, 2, true), 0);
}

TEST(DetectorPictures, EllipseShapes) {
    // Linear at 45 degrees: a line up and to the right (screen y down).
    for (const ScreenOffset p : polarizationEllipse(45, 0, 10)) EXPECT_NEAR(p.x, -p.y, 1e-4);
    const auto horizontal = polarizationEllipse(0, 0, 10);
    EXPECT_NEAR(horizontal[0].x, 10, 1e-5);
    EXPECT_NEAR(horizontal[12].x, 0, 1e-5);
    EXPECT_NEAR(horizontal[24].x, -10, 1e-5);
    // Circular: every point on one circle, whatever the axis angle.
    for (const ScreenOffset p : polarizationEllipse(30, 45, 10))
        EXPECT_NEAR(std::hypot(p.x, p.y), 10 * std::sqrt(0.5), 1e-4);
    // Elliptical with the major axis along x: minor half axis tan(chi) of it.
    const auto ellipse = polarizationEllipse(0, 20, 10);
    EXPECT_NEAR(std::fabs(ellipse[12].y) / ellipse[0].x, std::tan(20 * 3.14159265358979 / 180), 1e-5);
}

TEST(DetectorPictures, FirstUsePlacementInColumnsOverTheCanvas) {
    // A canvas 900 px wide holds two columns of 318 px after the 14 px margin.
    const WindowPlacement p0 = firstUsePlacement(0, 300, 60, 900, 1);
    const WindowPlacement p1 = firstUsePlacement(1, 300, 60, 900, 1);
    const WindowPlacement p2 = firstUsePlacement(2, 300, 60, 900, 1);
    EXPECT_FLOAT_EQ(p0.x, 314);
    EXPECT_FLOAT_EQ(p0.y, 74);
    EXPECT_FLOAT_EQ(p1.x, 632);
    EXPECT_FLOAT_EQ(p1.y, 74);
    EXPECT_FLOAT_EQ(p2.x, 314);
    EXPECT_FLOAT_EQ(p2.y, 110);
    EXPECT_FLOAT_EQ(p0.width, 310);
    EXPECT_FLOAT_EQ(p0.height, 420);
    // Too narrow for one column still gives one; the scale applies to all.
    const WindowPlacement narrow = firstUsePlacement(3, 0, 0, 100, 2);
    EXPECT_FLOAT_EQ(narrow.x, 28);
    EXPECT_FLOAT_EQ(narrow.y, 28 + 3 * 72);
    EXPECT_FLOAT_EQ(narrow.width, 620);
}

}  // namespace
