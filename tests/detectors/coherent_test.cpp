#include <gtest/gtest.h>

#include "detectors/detector_fixture.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "detectors/coherent.h"
#include "detectors/readout.h"

namespace {

constexpr double kLambda = 500;  // nm

Bench coherentBench(int32_t polKind = 1, double polAngle = 0, double coherenceLen = 300) {
    Element s;
    s.id = 1;
    s.type = Source;
    s.srcKind = 2;
    s.wavelength = kLambda;
    s.coherent = true;
    s.polKind = polKind;
    s.polAngle = polAngle;
    s.coherenceLen = coherenceLen;
    Bench b;
    b.elements.push_back(s);
    return b;
}

// A plane wave: rays at x0, x0 + step, ... with optical path
// base + slope * pos, all of one path (pathHash) of source 1.
std::vector<DetectorHit> planeWave(uint64_t pathHash, double slope, double base, double x0,
                                   double step, int count, double power, Jones jones = {}) {
    std::vector<DetectorHit> hits;
    for (int i = 0; i < count; ++i) {
        DetectorHit h;
        h.pos = x0 + step * i;
        h.wavelength = kLambda;
        h.power = power;
        h.sourceId = 1;
        h.rayIndex = i;
        h.pathHash = pathHash;
        h.rayHash = pathHash * 1000 + static_cast<uint64_t>(i);
        h.opticalPath = base + slope * h.pos;
        h.pathSlope = slope;
        h.jones = jones;
        hits.push_back(h);
    }
    return hits;
}

std::vector<DetectorHit> join(std::vector<DetectorHit> a, const std::vector<DetectorHit>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double total(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// Indices of the interior local maxima of a profile.
std::vector<int> peaks(const std::vector<float>& p, int from, int to) {
    std::vector<int> out;
    for (int i = std::max(from, 1); i < std::min<int>(to, p.size() - 1); ++i)
        if (p[i] > p[i - 1] && p[i] >= p[i + 1]) out.push_back(i);
    return out;
}

const Jones kHorizontal{{1, 0}, {0, 0}, {0, 0}, {0, 0}};
const Jones kVertical{{0, 0}, {0, 0}, {0, 0}, {1, 0}};

}  // namespace

TEST(CoherentSpans, IrradianceIntegratesToPowerAndHermiteFollowsACubic) {
    CoherentSpan s;
    s.from = 0;
    s.to = 2;
    s.power = 2;
    s.weightFrom = 1;
    s.weightTo = 3;
    EXPECT_DOUBLE_EQ(spanIrradiance(s, 0), 0.5);
    EXPECT_DOUBLE_EQ(spanIrradiance(s, 2), 1.5);
    s.weightFrom = s.weightTo = 0;
    EXPECT_EQ(spanIrradiance(s, 1), 0.0);

    // f(x) = x^3 - x + 1 is reproduced exactly from its ends and slopes.
    s.linearPath = false;
    s.pathFrom = 1;
    s.slopeFrom = -1;
    s.pathTo = 7;
    s.slopeTo = 11;
    for (double x : {0.0, 0.5, 1.3, 2.0}) EXPECT_NEAR(spanPath(s, x), x * x * x - x + 1, 1e-12);
    s.linearPath = true;
    EXPECT_DOUBLE_EQ(spanPath(s, 0.5), 2.5);
}

TEST(CoherentSpans, RunsBecomePairSpansOuterHalvesAndFocusSpans) {
    const double w = 0.01;
    int32_t beams = 0;
    // Three rays 0.1 apart, then a lone ray (index gap), on one path.
    std::vector<DetectorHit> hits = planeWave(5, 0.2, 10, -0.1, 0.1, 3, 1.0);
    DetectorHit lone = hits[0];
    lone.rayIndex = 7;
    lone.pos = 1.0;
    lone.opticalPath = 10 + 0.2;
    hits.push_back(lone);
    auto sets = buildBeamSets(hits, coherentBench(), w, beams);
    ASSERT_EQ(sets.size(), 1u);
    const BeamSet& set = sets.begin()->second;
    EXPECT_EQ(beams, 1);
    EXPECT_DOUBLE_EQ(set.coherenceLen, 300);
    ASSERT_EQ(set.spans.size(), 5u);
    // Pair spans carry the mean power and a cubic path with the end slopes.
    EXPECT_NEAR(set.spans[0].from, -0.1, 1e-12);
    EXPECT_NEAR(set.spans[0].to, 0.0, 1e-12);
    EXPECT_FALSE(set.spans[0].linearPath);
    EXPECT_DOUBLE_EQ(set.spans[0].slopeTo, 0.2);
    // Outer halves: half a ray's power, half-way to where a neighbour would be.
    EXPECT_NEAR(set.spans[2].from, -0.15, 1e-12);
    EXPECT_NEAR(set.spans[2].to, -0.1, 1e-12);
    EXPECT_DOUBLE_EQ(set.spans[2].power, 0.5);
    EXPECT_TRUE(set.spans[2].linearPath);
    EXPECT_NEAR(set.spans[2].pathFrom, 10 + 0.2 * -0.15, 1e-12);
    EXPECT_NEAR(set.spans[3].to, 0.15, 1e-12);
    // The lone ray covers one pixel width.
    EXPECT_NEAR(set.spans[4].to - set.spans[4].from, w, 1e-12);
    EXPECT_DOUBLE_EQ(set.spans[4].power, 1.0);

    // Two rays crossing at a focus give one narrow span instead of a long one.
    std::vector<DetectorHit> focus = planeWave(6, 0, 10, 0.3, 0.0001, 2, 1.0);
    sets = buildBeamSets(focus, coherentBench(), w, beams);
    const BeamSet& f = sets.begin()->second;
    ASSERT_FALSE(f.spans.empty());
    EXPECT_NEAR(f.spans[0].to - f.spans[0].from, 0.02 * w, 1e-12);
    EXPECT_NEAR((f.spans[0].to + f.spans[0].from) / 2, 0.30005, 1e-12);
}

TEST(CoherentSpans, BeamCountIsTheMostPathsOfOneSourceAndWavelength) {
    int32_t beams = 0;
    std::vector<DetectorHit> hits = join(planeWave(1, 0, 0, 0, 0.1, 3, 1),
                                         planeWave(2, 0, 0, 0, 0.1, 3, 1));
    std::vector<DetectorHit> other = planeWave(3, 0, 0, 0, 0.1, 3, 1);
    for (DetectorHit& h : other) h.wavelength = 600;
    hits = join(hits, other);
    const auto sets = buildBeamSets(hits, coherentBench(), 0.01, beams);
    EXPECT_EQ(sets.size(), 2u);
    EXPECT_EQ(beams, 2);
}

TEST(CoherentSpans, SamplingDensityRule) {
    struct Case {
        double slopeLow, slopeHigh, w;
        int32_t N, samples;
    } cases[] = {
        {0, 0, 0.01, 400, 8},          // parallel wavefronts: the floor
        {0, 0.01, 0.01, 400, 8},       // 1.6 needed
        {0, 0.5, 0.01, 400, 80},       // 8 per fringe period
        {-1, 1, 0.01, 4096, 320},
        {-1, 1, 1.0, 4096, 488},       // capped at 2000000 div N
        {-1, 1, 1.0, 8, 32000},
    };
    for (const Case& c : cases) {
        BeamSet set;
        set.wavelength = kLambda;
        CoherentSpan s;
        s.slopeFrom = c.slopeLow;
        s.slopeTo = 0.5 * (c.slopeLow + c.slopeHigh);
        set.spans.push_back(s);
        s.slopeFrom = s.slopeTo = c.slopeHigh;
        set.spans.push_back(s);
        EXPECT_EQ(samplesPerPixel(set, c.N, c.w), c.samples) << c.slopeHigh << " " << c.N;
    }
}

// Two beams of equal power on a 4 mm sensor of 400 pixels (w = 10 µm): one
// along the normal, one with pathSlope 0.001; fringe period 0.5 µm / 0.001.
struct TwoBeams : ::testing::Test {
    const Element det = testDetector(4, 400);
    std::vector<DetectorHit> hits(double slope2 = 0.001, double pathOffset = 0, Jones j1 = {},
                                  Jones j2 = {}) const {
        return join(planeWave(11, 0, 100, -2.2, 0.1, 45, 0.01, j1),
                    planeWave(22, slope2, 100 + pathOffset, -2.2, 0.1, 45, 0.01, j2));
    }
};

TEST_F(TwoBeams, FringePeriodFollowsTheSlopeDifference) {
    for (double slope : {0.001, 0.002}) {
        const DetectorReadout r = computeDetectorReadout(det, hits(slope), coherentBench(), true);
        ASSERT_TRUE(r.coherentLight);
        EXPECT_EQ(r.beamCount, 2);
        EXPECT_GT(r.visibility, 0.99);
        const double periodPixels = kLambda * 1e-6 / slope / 0.01;
        const std::vector<int> top = peaks(r.profile, 5, 395);
        ASSERT_GE(top.size(), 4u);
        for (size_t i = 1; i < top.size(); ++i)
            EXPECT_NEAR(top[i] - top[i - 1], periodPixels, 1.01) << slope;
        // Energy is redistributed, not created: 4 of the 4.5 mm lit are on the sensor.
        EXPECT_NEAR(r.power, r.rawPower * 4.0 / 4.5, 0.01 * r.rawPower);
    }
}

TEST_F(TwoBeams, HalfAWavelengthOfPathShiftsFringesByHalfAPeriod) {
    const DetectorReadout a = computeDetectorReadout(det, hits(), coherentBench(), true);
    const DetectorReadout b =
        computeDetectorReadout(det, hits(0.001, kLambda * 1e-6 / 2), coherentBench(), true);
    // Period 50 pixels: b is a shifted by 25.
    for (int i = 60; i < 340; i += 7) EXPECT_NEAR(b.profile[i], a.profile[i + 25], 2e-6) << i;
    EXPECT_GT(std::fabs(a.profile[100] - b.profile[100]), 1e-5);
}

TEST_F(TwoBeams, CrossedPolarizationsDoNotInterfere) {
    const DetectorReadout r = computeDetectorReadout(
        det, hits(0.001, 0, kHorizontal, kVertical), coherentBench(1, 45), true);
    EXPECT_EQ(r.beamCount, 2);
    EXPECT_LT(r.visibility, 0.01);
    EXPECT_NEAR(r.power, r.rawPower * 4.0 / 4.5, 1e-9);
}

TEST_F(TwoBeams, PathDifferenceBeyondCoherenceLengthAddsPower) {
    DetectorReadout r = computeDetectorReadout(det, hits(0.001, 1.0), coherentBench(1, 0, 0.1),
                                               true);
    EXPECT_LT(r.visibility, 1e-6);
    // Within the coherence length the same beams interfere.
    r = computeDetectorReadout(det, hits(0.001, 0.01), coherentBench(1, 0, 0.1), true);
    EXPECT_GT(r.visibility, 0.98);
}

TEST_F(TwoBeams, InterferenceSwitchOffBinsTheRaysIncoherently) {
    const DetectorReadout r = computeDetectorReadout(det, hits(), coherentBench(), false);
    EXPECT_FALSE(r.coherentLight);
    EXPECT_EQ(r.visibility, 0.0);
    EXPECT_EQ(r.beamCount, 0);
    EXPECT_DOUBLE_EQ(r.power, r.rawPower);
}

TEST(CoherentSum, WithoutInterferenceThePixelsHoldThePowerOnTheSensor) {
    // Fan wholly on the sensor, its ends on pixel edges: every mW lands.
    const Element det = testDetector(4, 400);
    std::vector<DetectorHit> hits = planeWave(1, 0.001, 50, -1.5, 0.1, 31, 0.02);
    for (size_t i = 0; i < hits.size(); ++i) hits[i].power *= 1 + 0.5 * std::sin(0.3 * i);
    double sent = 0;
    for (const DetectorHit& h : hits) sent += h.power;
    DetectorReadout r = computeDetectorReadout(det, {}, coherentBench(), true);
    r.spectrum.assign(600, 0);
    r.spectrumMin = 490;
    r.spectrumMax = 510;
    const CoherentSum sum = sumCoherent(r, hits, coherentBench(), 400, 0.01, 4);
    EXPECT_NEAR(total(sum.without), sent, 1e-9 * sent);
    // One wavefront without folds has no cross terms.
    for (int i = 0; i < 400; ++i) EXPECT_DOUBLE_EQ(sum.with[i], sum.without[i]) << i;

    // Through the readout, power equals the pixel sum plus incoherent light,
    // and the part of a fan beyond the sensor's end is missing from it.
    std::vector<DetectorHit> clipped = planeWave(1, 0, 50, 1.0, 0.1, 21, 0.02);  // 1.0 .. 3.05
    Element incoherent;
    incoherent.id = 2;
    incoherent.type = Source;
    Bench bench = coherentBench();
    bench.elements.push_back(incoherent);
    DetectorHit lamp = clipped[0];
    lamp.sourceId = 2;
    lamp.power = 0.3;
    clipped.push_back(lamp);
    const DetectorReadout c = computeDetectorReadout(det, clipped, bench, true);
    // The fan covers 0.95 .. 3.05 mm at 0.2 mW/mm; 0.95 .. 2.0 lies on the sensor.
    EXPECT_NEAR(c.power, 0.3 + 0.2 * 1.05, 1e-9);
    EXPECT_NEAR(c.rawPower, 0.3 + 0.02 * 21, 1e-12);
}

TEST(CoherentSum, FoldedWavefrontInterferesWithItself) {
    // A fan that turns back on itself: rays 0..4 go right, 5..9 come back
    // over the same stretch with a different path slope.
    std::vector<DetectorHit> hits = planeWave(1, 0.002, 10, -0.5, 0.1, 10, 0.01);
    for (int i = 5; i < 10; ++i) {
        hits[i].pos = 0.3 - 0.1 * (i - 5);
        hits[i].pathSlope = -0.002;
        hits[i].opticalPath = 10 - 0.002 * hits[i].pos;
    }
    const DetectorReadout r = computeDetectorReadout(testDetector(2, 200), hits, coherentBench(), true);
    EXPECT_EQ(r.beamCount, 1);
    EXPECT_GT(r.visibility, 0.5);
}
