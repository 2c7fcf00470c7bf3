#include <gtest/gtest.h>

#include "detectors/detector_fixture.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "detectors/readout.h"
#include "optics/spectrum.h"

namespace {

Element flatSource(double lo = 420, double hi = 680, int32_t samples = 7) {
    Element s;
    s.id = 1;
    s.type = Source;
    s.srcKind = 3;
    s.specKind = 2;
    s.bbMin = lo;
    s.bbMax = hi;
    s.bbSamples = samples;
    return s;
}

double sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

double spectrumAt(const DetectorReadout& r, double wavelength) {
    const double f = (wavelength - r.spectrumMin) / (r.spectrumMax - r.spectrumMin) * 600;
    return r.spectrum[static_cast<size_t>(f)];
}

// Mean histogram bin over a stretch.
double spectrumMean(const DetectorReadout& r, double from, double to) {
    const double b = (r.spectrumMax - r.spectrumMin) / 600;
    double total = 0;
    int count = 0;
    for (int i = 0; i < 600; ++i) {
        const double centre = r.spectrumMin + (i + 0.5) * b;
        if (centre >= from && centre <= to) {
            total += r.spectrum[i];
            ++count;
        }
    }
    return count ? total / count : 0.0;
}

}  // namespace

TEST(BroadbandReadout, SpectrometerBandIsContinuousWithItsDispersion) {
    Bench bench;
    bench.elements.push_back(flatSource());
    for (double mmPerNm : {0.05, -0.05}) {
        // 20 mm over 400 pixels: 0.05 mm, one nanometre per pixel.
        const DetectorReadout r =
            computeDetectorReadout(testDetector(20, 400), dispersedRay(bench, mmPerNm, {}), bench, true);
        // The band 420..680 nm spans ±6.5 mm: every pixel inside is lit.
        for (int i = 0; i < 400; ++i) {
            const double centre = -10 + 0.05 * (i + 0.5);
            if (std::fabs(centre) < 6.45) {
                EXPECT_GT(r.profile[i], 0.0f) << i;
            } else if (std::fabs(centre) > 6.6) {
                EXPECT_EQ(r.profile[i], 0.0f) << i;
            }
        }
        // Flat spectrum: the band's whole power, evenly over the histogram.
        EXPECT_NEAR(sum(r.profile), 1.0, 1e-4);
        EXPECT_NEAR(sum(r.spectrum), 1.0, 1e-4);
        EXPECT_DOUBLE_EQ(r.spectrumMin, 420);
        EXPECT_DOUBLE_EQ(r.spectrumMax, 680);
        EXPECT_NEAR(spectrumMean(r, 424, 436), 1.0 / 600, 0.05 / 600);
        EXPECT_NEAR(spectrumMean(r, 664, 676), 1.0 / 600, 0.05 / 600);
        ASSERT_TRUE(r.dispersionValid) << mmPerNm;
        EXPECT_EQ(r.dispersionReversed, mmPerNm < 0);
        const double atLeft = 550 - 10 / mmPerNm, atRight = 550 + 10 / mmPerNm;
        EXPECT_NEAR(r.wavelengthAtStart, atLeft, 1e-6);
        EXPECT_NEAR(r.wavelengthAtEnd, atRight, 1e-6);
        EXPECT_LT(std::min(r.wavelengthAtStart, r.wavelengthAtEnd), 420);
        EXPECT_GT(std::max(r.wavelengthAtStart, r.wavelengthAtEnd), 680);
    }
}

// A flat lamp must read flat bin by bin. Sub-steps of about 0.2 nm painted
// whole into bins of 0.43 nm (or 0.033 nm for a narrow band) would leave a
// comb of two and three steps per bin (or mostly empty bins).
TEST(BroadbandReadout, FlatLampGivesAFlatHistogramBinByBin) {
    struct Case {
        double lo, hi, mmPerNm;
    } cases[] = {{420, 680, 0.05}, {420, 680, 0}, {500, 515, 0.1}, {500, 515, 0}};
    for (const Case& c : cases) {
        Bench bench;
        bench.elements.push_back(flatSource(c.lo, c.hi));
        const DetectorReadout r = computeDetectorReadout(
            testDetector(20, 400), dispersedRay(bench, c.mmPerNm, {}), bench, true);
        ASSERT_EQ(r.spectrum.size(), 600u);
        const double b = (r.spectrumMax - r.spectrumMin) / 600;
        const double level = b / (c.hi - c.lo);  // the whole power, evenly over the band
        for (int i = 0; i < 600; ++i) {
            const double left = r.spectrumMin + i * b, right = left + b;
            if (left >= c.lo && right <= c.hi) {
                EXPECT_NEAR(r.spectrum[i], level, 1e-3 * level) << c.lo << " bin " << i;
            } else if (right <= c.lo || left >= c.hi) {
                EXPECT_EQ(r.spectrum[i], 0.0f) << c.lo << " bin " << i;
            }
        }
        EXPECT_NEAR(sum(r.spectrum), 1.0, 1e-4);
    }
}

TEST(BroadbandReadout, UndispersedLightIsNoSpectrometer) {
    Bench bench;
    bench.elements.push_back(flatSource());
    const DetectorReadout r =
        computeDetectorReadout(testDetector(20, 400), dispersedRay(bench, 0, {}), bench, true);
    EXPECT_FALSE(r.dispersionValid);
    EXPECT_NEAR(sum(r.profile), 1.0, 1e-4);
    EXPECT_EQ(r.spectrumLines.size(), 7u);
}

TEST(BroadbandReadout, DichroicEdgeGivesAStepNotARamp) {
    Bench bench;
    bench.elements.push_back(flatSource());
    Element dichroic;
    dichroic.id = 2;
    dichroic.type = Dichroic;
    dichroic.bands = {{400, 520}};
    bench.elements.push_back(dichroic);
    const SpectrumBins bins = sampleSpectrum(bench.elements[0], bench);
    ASSERT_EQ(bins.binCentre.size(), 7u);
    ASSERT_TRUE(bins.edgeFollows[2]);
    // Reflected band dimmed tenfold, as a detector behind the dichroic sees it.
    const DetectorReadout r = computeDetectorReadout(
        testDetector(20, 400), dispersedRay(bench, 0.05, {0.1, 0.1, 0.1, 1, 1, 1, 1}), bench, true);
    const double density = 1.0 / 260 * (680 - 420) / 600;  // per histogram bin at q = 1
    // Linear interpolation between the bin centres would give about 0.4 of
    // the upper level just below the edge.
    EXPECT_NEAR(spectrumMean(r, 508, 519.5), 0.1 * density, 0.005 * density);
    EXPECT_NEAR(spectrumMean(r, 520.5, 532), density, 0.05 * density);
}

TEST(BroadbandReadout, SamplesMissingFromAGroupSplitItIntoRuns) {
    Bench bench;
    bench.elements.push_back(flatSource());
    std::vector<DetectorHit> hits = dispersedRay(bench, 0.05, {});
    hits.erase(hits.begin() + 3);  // 550 nm was blocked
    // A sample index beyond the source's bins is ignored by the fill-in.
    DetectorHit stray = hits[0];
    stray.sampleIndex = 99;
    hits.push_back(stray);
    const DetectorReadout r = computeDetectorReadout(testDetector(20, 400), hits, bench, true);
    const SpectrumBins bins = sampleSpectrum(bench.elements[0], bench);
    // The gap is the blocked bin exactly; the rest fills in at full level.
    EXPECT_EQ(spectrumAt(r, 550), 0.0f);
    EXPECT_EQ(spectrumAt(r, bins.binLow[3] + 0.5), 0.0f);
    EXPECT_NEAR(spectrumMean(r, bins.binLow[3] - 12, bins.binLow[3] - 0.5), 1.0 / 600, 0.05 / 600);
    EXPECT_NEAR(spectrumMean(r, bins.binHigh[3] + 0.5, bins.binHigh[3] + 12), 1.0 / 600,
                0.05 / 600);
    EXPECT_NEAR(sum(r.spectrum), 6.0 / 7, 1e-4);
}

// A readout paints a bounded number of sub-steps: 400 launch rays of two
// samples, dispersed over 30 mm of a 4096-pixel sensor, ask the rule for
// some 2.5 million, so each band is painted in fewer steps, each step its
// footprint swept over the stretch it moves. That must look like what the
// rule paints, ray for ray, and keep the power in the pixels and the
// histogram.
TEST(BroadbandReadout, ThinnedBandsLookLikeTheRulesPainting) {
    Bench bench;
    bench.elements.push_back(flatSource(400, 700, 2));
    const std::vector<DetectorHit> one = dispersedRay(bench, 0.1, {});
    std::vector<DetectorHit> many;
    for (uint64_t k = 0; k < 400; ++k) {
        for (DetectorHit h : one) {
            h.rayHash = 1000 + k;  // another launch ray, not a fan neighbour
            h.pathHash = 5000 + k;
            many.push_back(h);
        }
    }
    const Element sensor = testDetector(40, 4096);
    const DetectorReadout single = computeDetectorReadout(sensor, one, bench, true);
    const DetectorReadout thinned = computeDetectorReadout(sensor, many, bench, true);
    const float peak = 400 * *std::max_element(single.profile.begin(), single.profile.end());
    ASSERT_GT(peak, 0.0f);
    for (size_t j = 0; j < 4096; ++j)
        EXPECT_NEAR(thinned.profile[j], 400 * single.profile[j], 0.005 * peak) << j;
    EXPECT_NEAR(sum(thinned.profile), 400 * sum(single.profile), 1e-5 * 400);
    EXPECT_NEAR(sum(thinned.spectrum), 400 * sum(single.spectrum), 1e-5 * 400);
    const float bin = 400 * *std::max_element(single.spectrum.begin(), single.spectrum.end());
    for (size_t b = 0; b < 600; ++b)
        EXPECT_NEAR(thinned.spectrum[b], 400 * single.spectrum[b], 1e-3 * bin) << b;
}
