/*
 * Checks how a list of ray hits on a sensor becomes a readout, and how the readout's polarization
 * is put into words. A typical case builds a bench with one source, makes hits carrying that
 * source's id, passes both to computeDetectorReadout with a detector and compares the result with
 * hand-worked numbers. The profile cases use coarse pixels so the path can be followed on paper: a
 * ray's power is spread over a footprint, binned into pixels, then smoothed with weights 1/4, 1/2,
 * 1/4. The text tests skip that path and fill a DetectorReadout directly. Tests share helpers but
 * no state.
 */
#include <gtest/gtest.h>

#include "detectors/detector_fixture.h"

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "detectors/polarization_text.h"
#include "detectors/readout.h"
#include "optics/spectrum.h"

namespace {

// The id is what ties hits to this source: hit() defaults to sourceId 1, so a bench with laser(1)
// covers plain hits, while an id with no element stands for a missing source.
Element laser(int32_t id) {
    Element s;
    s.id = id;
    s.type = Source;
    s.srcKind = 2;
    s.wavelength = 532;
    return s;
}

// Every hit gets the same path hash, while the ray hash follows rayIndex. A test that wants
// neighbouring rays of one beam therefore only has to pass consecutive indices.
DetectorHit hit(double pos, double power, double wavelength = 532, int32_t sourceId = 1,
                int32_t rayIndex = 0) {
    DetectorHit h;
    h.pos = pos;
    h.power = power;
    h.wavelength = wavelength;
    h.sourceId = sourceId;
    h.rayIndex = rayIndex;
    h.pathHash = 77;
    h.rayHash = 1000 + static_cast<uint64_t>(rayIndex);
    h.powerPerWeight = power;
    return h;
}

// The start value 0.0 makes the running total a double. An integer 0 would cut off the fraction
// after each addition, and these sums are often below 1.
double sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

}  // namespace

// Requested counts are held to 8..4096: 3 and -5 both give 8, and 10000 gives 4096. The limits
// themselves are in the table, so moving either one by a single pixel fails here.
TEST(DetectorReadout, PixelCountIsClampedAndListsSized) {
    struct Case {
        int32_t pixels;
        int32_t used;
    } cases[] = {{3, 8}, {8, 8}, {256, 256}, {4096, 4096}, {10000, 4096}, {-5, 8}};
    for (const Case& c : cases) {
        // One hit is needed for the size checks, because a readout without hits allocates no lists
        // at all.
        const DetectorReadout r =
            computeDetectorReadout(testDetector(10, c.pixels), {hit(0, 1)}, Bench{}, true);
        EXPECT_EQ(detectorPixelCount(testDetector(10, c.pixels)), c.used) << c.pixels;
        EXPECT_EQ(r.profile.size(), static_cast<size_t>(c.used)) << c.pixels;
        EXPECT_EQ(r.profileRed.size(), r.profile.size());
        EXPECT_EQ(r.profileGreen.size(), r.profile.size());
        EXPECT_EQ(r.profileBlue.size(), r.profile.size());
    }
}

TEST(DetectorReadout, NoHitsLeavesEverythingEmpty) {
    // Not even the profiles are allocated: memory follows the hits.
    const DetectorReadout r = computeDetectorReadout(testDetector(10, 4096), {}, Bench{}, true);
    EXPECT_TRUE(r.profile.empty());
    EXPECT_TRUE(r.profileRed.empty());
    EXPECT_TRUE(r.profileGreen.empty());
    EXPECT_TRUE(r.profileBlue.empty());
    EXPECT_TRUE(r.spectrum.empty());
    EXPECT_TRUE(r.spectrumLines.empty());
    EXPECT_EQ(r.power, 0.0);
    EXPECT_EQ(r.fwhm, 0.0);
    EXPECT_EQ(r.minWavelength, 0.0);
    EXPECT_EQ(r.maxWavelength, 0.0);
    EXPECT_FALSE(r.hasPolarization);
    EXPECT_FALSE(r.coherentLight);
    // The dash means there is no polarization data. It differs from "Unpolarized", which describes
    // light that was measured and has no preferred state.
    EXPECT_EQ(describePolarization(r), "-");
}

// 8 pixels over 8 mm: w = 1 mm, pixel i spans -4 + i .. -3 + i.
TEST(DetectorReadout, LoneRayCoversOnePixelWidthBeforeSmoothing) {
    // Expected profiles are the values after smoothing. For position 0 the raw pixels 3 and 4 hold
    // 0.5 each, so pixel 3 becomes 0.5 * 0.5 + 0.25 * 0.5 = 0.375 and pixel 2 gets 0.25 * 0.5 =
    // 0.125. At the border the missing neighbour is replaced by the edge pixel itself: 0.5 + 0.25
    // = 0.75.
    struct Case {
        double pos;
        std::vector<float> profile;
        double fwhm;
    } cases[] = {
        // Straddles pixels 3 and 4: half in each, then smoothed.
        {0.0, {0, 0, 0.125f, 0.375f, 0.375f, 0.125f, 0, 0}, 2.0},
        // Centred on pixel 4.
        {0.5, {0, 0, 0, 0.25f, 0.5f, 0.25f, 0, 0}, 3.0},  // 0.25 is exactly half
        // At the edge pixel: the smoothing clamps at the border.
        {-3.5, {0.75f, 0.25f, 0, 0, 0, 0, 0, 0}, 1.0},
    };
    Bench bench;
    bench.elements.push_back(laser(1));
    for (const Case& c : cases) {
        const DetectorReadout r =
            computeDetectorReadout(testDetector(8, 8), {hit(c.pos, 1.0)}, bench, false);
        // Fatal on purpose: the loop below indexes eight entries and must not run on a shorter
        // list.
        ASSERT_EQ(r.profile.size(), 8u);
        for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(r.profile[i], c.profile[i]) << c.pos << " " << i;
        // The width counts pixels at or above half the peak. With a peak of 0.375 the limit is
        // 0.1875, which two 1 mm pixels reach.
        EXPECT_DOUBLE_EQ(r.fwhm, c.fwhm) << c.pos;
        EXPECT_NEAR(r.peakIrradiance, *std::max_element(c.profile.begin(), c.profile.end()), 1e-6);
        EXPECT_DOUBLE_EQ(r.power, 1.0);
        // Centroid and rms width come from the hit positions, not from the smoothed pixels. For
        // the edge case the profile's own mean would be 0.75 * -3.5 + 0.25 * -2.5 = -3.25, yet the
        // centroid stays at -3.5.
        EXPECT_DOUBLE_EQ(r.centroid, c.pos);
        EXPECT_DOUBLE_EQ(r.rmsWidth, 0.0);
        // A single wavelength has no span of its own, so the histogram gets 10 nm on either side
        // of 532.
        EXPECT_DOUBLE_EQ(r.spectrumMin, 522.0);
        EXPECT_DOUBLE_EQ(r.spectrumMax, 542.0);
        ASSERT_EQ(r.spectrum.size(), 600u);
        // The histogram receives what the pixels received (before smoothing).
        EXPECT_NEAR(sum(r.spectrum), 1.0, 1e-6);
        // The 600 bins cover 20 nm, so 532 nm falls at (532 - 522) / 20 * 600 = 300, the lower
        // edge of bin 300.
        EXPECT_EQ(r.spectrum[300], 1.0f);
        // The colour lists carry power times the wavelength's colour.
        const Rgb c532 = wavelengthColor(532);
        EXPECT_NEAR(sum(r.profileRed), c532.r, 1e-6);
        EXPECT_NEAR(sum(r.profileGreen), c532.g, 1e-6);
    }
}

TEST(DetectorReadout, LightOffTheSensorCountsInPowerButNotInProfile) {
    Bench bench;
    bench.elements.push_back(laser(1));
    // A ray far outside, including one absurdly far (no index overflow).
    const DetectorReadout r = computeDetectorReadout(
        testDetector(8, 8), {hit(20.0, 1.0, 532, 1, 0), hit(1e300, 0.5, 532, 1, 5)}, bench, false);
    // Power adds up every hit wherever it lands, 1.0 + 0.5, although the sensor ends at 4 mm from
    // its centre.
    EXPECT_DOUBLE_EQ(r.power, 1.5);
    EXPECT_DOUBLE_EQ(r.rawPower, 1.5);
    EXPECT_EQ(sum(r.profile), 0.0);
    EXPECT_EQ(sum(r.spectrum), 0.0);
    // A dark sensor has no width and no peak.
    EXPECT_EQ(r.fwhm, 0.0);
    EXPECT_EQ(r.peakIrradiance, 0.0);
}

// 21 parallel rays 0.1 mm apart of one laser; 40 pixels of 0.1 mm.
std::vector<DetectorHit> parallelFan(double power) {
    // Positions run from -1 to 1 mm. Each ray reaches 0.05 mm to both sides, so together they
    // light -1.05 to 1.05 mm without a gap.
    std::vector<DetectorHit> hits;
    for (int i = 0; i < 21; ++i) hits.push_back(hit(-1.0 + 0.1 * i, power, 532, 1, i));
    return hits;
}

TEST(DetectorReadout, ParallelFanGivesFlatTopWithSoftenedEdges) {
    Bench bench;
    bench.elements.push_back(laser(1));
    Bench coherentBench = bench;
    coherentBench.elements[0].coherent = true;
    // Incoherent either way: the source is not coherent, or interference is off.
    for (const auto& [b, interference] : {std::pair{bench, true}, std::pair{coherentBench, false}}) {
        // Both pairs must give identical figures, since coherent treatment needs a coherent source
        // and the interference switch together.
        const DetectorReadout r = computeDetectorReadout(testDetector(4, 40), parallelFan(0.1), b,
                                                         interference);
        EXPECT_FALSE(r.coherentLight);
        for (int i = 11; i <= 28; ++i) EXPECT_NEAR(r.profile[i], 0.1, 1e-6) << i;
        // Pixels 9 and 30 take half a ray's footprint; smoothing softens it.
        EXPECT_NEAR(r.profile[10], 0.0875, 1e-6);
        EXPECT_NEAR(r.profile[9], 0.05, 1e-6);
        EXPECT_NEAR(r.profile[8], 0.0125, 1e-6);
        EXPECT_NEAR(r.profile[29], 0.0875, 1e-6);
        EXPECT_NEAR(r.profile[31], 0.0125, 1e-6);
        // Smoothing reaches just one pixel further than the light, so pixel 7 is untouched and can
        // be compared exactly.
        EXPECT_EQ(r.profile[7], 0.0f);
        // Neither the binning nor the smoothing loses power: 21 rays of 0.1 give 2.1.
        EXPECT_NEAR(sum(r.profile), 2.1, 1e-5);
        EXPECT_NEAR(r.centroid, 0.0, 1e-12);
        EXPECT_NEAR(r.fwhm, 2.2, 1e-9);  // pixels 9..30
    }
}

TEST(DetectorReadout, FootprintReachesHalfWayToNeighboursOnEitherSide) {
    Bench bench;
    bench.elements.push_back(laser(1));
    // A fan whose order is reversed on the face (rayIndex rising, pos
    // falling), unevenly spaced. Footprints: [2.5, 3.5], [1, 2.5], [-1, 1];
    // before smoothing pixels 3..7 hold 1/2, 1/2, 2/3, 1/3 + 1/2, 1/2.
    const std::vector<DetectorHit> hits = {hit(3.0, 1, 532, 1, 0), hit(2.0, 1, 532, 1, 1),
                                           hit(0.0, 1, 532, 1, 2)};
    const DetectorReadout r = computeDetectorReadout(testDetector(8, 8), hits, bench, false);
    // These are the raw pixels after the 1/4, 1/2, 1/4 weights. Pixel 5 takes 0.5 / 4 + (2/3) / 2
    // + (5/6) / 4. Pixel 7 is the last one and counts itself as its outer neighbour: 0.5 / 2 +
    // (5/6) / 4 + 0.5 / 4. The eight values add up to 3, the power of the three rays.
    const double expected[8] = {0, 0, 0.125, 0.375, 0.25 + 0.125 + 1.0 / 6, 1.0 / 3 + 0.125 + 5.0 / 24,
                                5.0 / 12 + 1.0 / 6 + 0.125, 0.25 + 5.0 / 24 + 0.125};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(r.profile[i], expected[i], 1e-6) << i;
}

TEST(DetectorReadout, CoincidentFanRaysPutTheirWholePowerInOnePixel) {
    Bench bench;
    bench.elements.push_back(laser(1));
    // Neighbours on the same spot: zero-width footprints, no share by length.
    const DetectorReadout r = computeDetectorReadout(
        testDetector(8, 8), {hit(0.5, 1, 532, 1, 0), hit(0.5, 1, 532, 1, 1)}, bench, false);
    // Both rays land in pixel 4, which holds 2 before smoothing and 1 after it, with 0.5 on each
    // side. Dividing power by the zero footprint length would give no finite value here.
    const float expected[8] = {0, 0, 0, 0.5f, 1, 0.5f, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(r.profile[i], expected[i]) << i;
    // The side pixels sit exactly at half the peak and are counted, hence three pixels.
    EXPECT_DOUBLE_EQ(r.fwhm, 3.0);
}

// The range spans the hits' wavelengths but is at least 20 nm wide around its middle: 500 and 510
// give 505 ± 10, while 500 and 540 are already wide enough.
TEST(DetectorReadout, SpectrumRangeRule) {
    Bench bench;
    bench.elements.push_back(laser(1));
    Element sun = laser(2);
    sun.specKind = 3;
    sun.bbMin = 420;
    sun.bbMax = 680;
    bench.elements.push_back(sun);
    struct Case {
        std::vector<DetectorHit> hits;
        double lo, hi;
    } cases[] = {
        {{hit(0, 1, 500), hit(1, 1, 540)}, 500, 540},
        {{hit(0, 1, 500), hit(1, 1, 510)}, 495, 515},
        {{hit(0, 1, 633)}, 623, 643},
        // A broadband hit widens the range to its source's whole band.
        {{[&] {
              DetectorHit h = hit(0, 1, 550, 2);
              // With a sample index set, the hit stands for a part of its source's band. Its own
              // 550 nm no longer limits the range; the band's 420 does, while the laser hit at 700
              // extends the upper end beyond 680.
              h.sampleIndex = 3;
              return h;
          }(),
          hit(1, 1, 700)},
         420,
         700},
        // A broadband hit of a missing source counts with its own wavelength.
        {{[&] {
              // No element has id 9, so there is no band to look up and 550 ± 10 remains.
              DetectorHit h = hit(0, 1, 550, 9);
              h.sampleIndex = 3;
              return h;
          }()},
         540,
         560},
    };
    for (const Case& c : cases) {
        const DetectorReadout r = computeDetectorReadout(testDetector(8, 64), c.hits, bench, false);
        EXPECT_DOUBLE_EQ(r.spectrumMin, c.lo);
        EXPECT_DOUBLE_EQ(r.spectrumMax, c.hi);
    }
}

// 600.001 and 600.004 share one key and merge, so four hits give three lines, sorted by wavelength
// rather than by the order of the hits.
TEST(DetectorReadout, SpectrumLinesAreKeyedByHundredthsOfANanometre) {
    Bench bench;
    bench.elements.push_back(laser(1));
    const DetectorReadout r = computeDetectorReadout(
        testDetector(8, 64),
        {hit(1.0, 1, 600.001), hit(3.0, 3, 600.004), hit(-2, 2, 500), hit(0, 0, 550)}, bench,
        false);
    ASSERT_EQ(r.spectrumLines.size(), 3u);
    EXPECT_DOUBLE_EQ(r.spectrumLines[0].wavelength, 500);
    EXPECT_DOUBLE_EQ(r.spectrumLines[1].power, 0);
    // A line without power has no weighted mean, which would be 0 / 0; it reports 0 instead of
    // NaN.
    EXPECT_DOUBLE_EQ(r.spectrumLines[1].meanPosition, 0);
    EXPECT_DOUBLE_EQ(r.spectrumLines[2].wavelength, 600.004);  // the last hit's
    EXPECT_DOUBLE_EQ(r.spectrumLines[2].power, 4);
    // The mean position is weighted by power: (1 * 1 + 3 * 3) / 4 = 2.5.
    EXPECT_DOUBLE_EQ(r.spectrumLines[2].meanPosition, 2.5);
    EXPECT_DOUBLE_EQ(r.minWavelength, 500);
    EXPECT_DOUBLE_EQ(r.maxWavelength, 600.004);
}

// The hits carry 0.5 and 1.5, yet a fully polarized state gives figures of 1, so the sums are
// divided by the power behind them. Angles are in degrees, and circular light has an ellipticity
// of 45 or -45 with the sign of s3.
TEST(DetectorReadout, StokesFiguresOfSourcePolarizations) {
    struct Case {
        int32_t polKind;
        double polAngle;
        double s1, s2, s3, dop, ellipse, ellipticity;
        const char* text;
    } cases[] = {
        {1, 0, 1, 0, 0, 1, 0, 0, "Linear 0\u00b0  (100% polarized)"},
        {1, 45, 0, 1, 0, 1, 45, 0, "Linear 45\u00b0  (100% polarized)"},
        {1, 90, -1, 0, 0, 1, 90, 0, "Linear 90\u00b0  (100% polarized)"},
        {2, 0, 0, 0, 1, 1, 0, 45, "Right circular  (100% polarized)"},
        {3, 0, 0, 0, -1, 1, 0, -45, "Left circular  (100% polarized)"},
        {0, 0, 0, 0, 0, 0, 0, 0, "Unpolarized"},
    };
    for (const Case& c : cases) {
        Bench bench;
        Element s = laser(1);
        s.polKind = c.polKind;
        s.polAngle = c.polAngle;
        bench.elements.push_back(s);
        const DetectorReadout r =
            computeDetectorReadout(testDetector(8, 64), {hit(0, 0.5), hit(1, 1.5)}, bench, false);
        // This holds for the unpolarized row too: the flag says that a known source contributed,
        // not that the light has a preferred state.
        ASSERT_TRUE(r.hasPolarization);
        EXPECT_NEAR(r.s1, c.s1, 1e-9) << c.text;
        EXPECT_NEAR(r.s2, c.s2, 1e-9) << c.text;
        EXPECT_NEAR(r.s3, c.s3, 1e-9) << c.text;
        EXPECT_NEAR(r.degreeOfPolarization, c.dop, 1e-9) << c.text;
        // atan2 at exactly (-1, +0) or (-1, -0) gives ±90: both mean vertical.
        EXPECT_NEAR(std::fabs(r.ellipseAngle), std::fabs(c.ellipse), 1e-6) << c.text;
        EXPECT_NEAR(r.ellipticityAngle, c.ellipticity, 1e-6) << c.text;
        EXPECT_EQ(describePolarization(r), c.text);
    }
}

TEST(DetectorReadout, JonesMatrixOfTheHitActsOnTheSourceState) {
    Bench bench;
    Element s = laser(1);
    s.polKind = 1;
    s.polAngle = 0;
    bench.elements.push_back(s);
    // A half-wave plate with its axis at 22.5 degrees turns 0 into 45.
    const double c = std::cos(2 * 22.5 * M_PI / 180), sn = std::sin(2 * 22.5 * M_PI / 180);
    DetectorHit h = hit(0, 1);
    h.jones = {Complex{c, 0}, Complex{sn, 0}, Complex{sn, 0}, Complex{-c, 0}};
    // A hit of an unknown source adds nothing to the polarization sums.
    const DetectorReadout r =
        computeDetectorReadout(testDetector(8, 64), {h, hit(0, 5, 532, 42)}, bench, false);
    ASSERT_TRUE(r.hasPolarization);
    EXPECT_NEAR(r.s2, 1, 1e-9);
    EXPECT_NEAR(r.ellipseAngle, 45, 1e-6);
    // The unknown source's 5 still counts as power. It is left out of the divisor for the
    // polarization, or s2 would be 1/6.
    EXPECT_DOUBLE_EQ(r.power, 6);
}

TEST(PolarizationText, EllipticalAndWeakStates) {
    DetectorReadout r;
    r.hasPolarization = true;
    r.degreeOfPolarization = 0.6;
    r.s3 = 0.3;
    r.ellipseAngle = -30.4;
    r.ellipticityAngle = 14;
    EXPECT_EQ(describePolarization(r), "Elliptical, axis -30\u00b0  (60% polarized)");
    r.ellipticityAngle = 2.9;
    EXPECT_EQ(describePolarization(r), "Linear -30\u00b0  (60% polarized)");
    // The ellipticity is still 2.9 here, so the circular test has to come before the linear one.
    r.s3 = -0.58;  // beyond 0.95 of the degree: circular
    EXPECT_EQ(describePolarization(r), "Left circular  (60% polarized)");
    // With s3 still at -0.58, a very low degree of polarization overrides every other figure.
    r.degreeOfPolarization = 0.049;
    EXPECT_EQ(describePolarization(r), "Unpolarized");
}

// An axis that rounds to 0° shows no sign; one that rounds to -1° keeps it.
TEST(PolarizationText, AxisNearZeroHasNoMinusSign) {
    // Plain C formatting without decimals prints -0.4 as "-0", so the sign must depend on the
    // rounded value. The two ellipticities send the same rule through both the linear and the
    // elliptical wording.
    struct Case {
        double axis;
        double ellipticity;
        const char* text;
    } cases[] = {
        {-0.4, 0, "Linear 0\u00b0  (100% polarized)"},
        {-0.5, 0, "Linear 0\u00b0  (100% polarized)"},
        {-0.0, 0, "Linear 0\u00b0  (100% polarized)"},
        {-0.6, 0, "Linear -1\u00b0  (100% polarized)"},
        {-0.2, 10, "Elliptical, axis 0\u00b0  (100% polarized)"},
        {-89.7, 10, "Elliptical, axis -90\u00b0  (100% polarized)"},
    };
    for (const Case& c : cases) {
        DetectorReadout r;
        r.hasPolarization = true;
        r.degreeOfPolarization = 1;
        r.ellipseAngle = c.axis;
        r.ellipticityAngle = c.ellipticity;
        EXPECT_EQ(describePolarization(r), c.text) << c.axis;
    }
}
