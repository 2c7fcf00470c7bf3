#include <gtest/gtest.h>

#include "detectors/detector_fixture.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "detectors/coherent.h"
#include "detectors/coherent_fields.h"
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

// Rays of one path meeting at pos, their path slopes `step` apart around 0,
// all with optical path 100 there.
std::vector<DetectorHit> crossingRays(int count, double pos, double step, double power) {
    std::vector<DetectorHit> hits = planeWave(7, 0, 100, pos, 0, count, power);
    for (int i = 0; i < count; ++i) hits[i].pathSlope = step * (i - (count - 1) / 2.0);
    return hits;
}

std::vector<DetectorHit> join(std::vector<DetectorHit> a, const std::vector<DetectorHit>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A readout with its pixel lists and spectrum sized, for sumCoherent alone.
DetectorReadout blankReadout(int32_t pixels) {
    DetectorReadout r;
    for (auto* list : {&r.profile, &r.profileRed, &r.profileGreen, &r.profileBlue})
        list->assign(pixels, 0.0f);
    r.spectrum.assign(kSpectrumBins, 0.0f);
    r.spectrumMin = kLambda - 10;
    r.spectrumMax = kLambda + 10;
    return r;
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

TEST(CoherentSpans, RunsBecomePairSpansOuterHalvesAndFocusBands) {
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
    const BeamSet& set = sets.front();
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

    EXPECT_TRUE(set.bands.empty());

    // Three rays crossing at one point of the face: two bands of path slope
    // and the outer halves in slope, all through the crossing point.
    std::vector<DetectorHit> focus = crossingRays(3, 0.3, 0.01, 1.0);
    focus[2].power = 3;
    sets = buildBeamSets(focus, coherentBench(), w, beams);
    const BeamSet& f = sets.front();
    EXPECT_TRUE(f.spans.empty());
    ASSERT_EQ(f.bands.size(), 4u);
    double power = 0;
    for (const FocusBand& band : f.bands) {
        power += band.power;
        EXPECT_DOUBLE_EQ(band.centre, 0.3);
        EXPECT_NEAR(band.path, 100, 1e-12);
    }
    EXPECT_DOUBLE_EQ(power, 5.0);
    EXPECT_DOUBLE_EQ(f.bands[0].slopeLow, -0.01);
    EXPECT_DOUBLE_EQ(f.bands[0].slopeHigh, 0.0);
    EXPECT_DOUBLE_EQ(f.bands[1].power, 2.0);
    EXPECT_DOUBLE_EQ(f.bands[1].weightHigh / f.bands[1].weightLow, 3.0);
    EXPECT_NEAR(f.bands[3].slopeHigh - f.bands[3].slopeLow, 0.005, 1e-15);
    EXPECT_DOUBLE_EQ(f.bands[3].power, 1.5);
}

TEST(CoherentSpans, FocusTestNeedsACrossingNearTheFaceWithinTheInterferencePeriod) {
    // λ = 500 nm; the two rays have travelled 200 mm.
    struct Case {
        double dx, ds;
        bool focus;
        const char* what;
    } cases[] = {
        {0, 0.004, true, "crossing on the face"},
        {0.5e-4, 0.004, true, "crossing 12.5 um away"},
        {0.1249, 0.004, true, "just inside the interference period"},
        {0.1251, 0.004, false, "just outside the interference period"},
        {1e-4, 1.01e-6, true, "crossing just under 100 mm away"},
        {1e-4, 0.99e-6, false, "crossing just over 100 mm away: half the way back"},
        {1e-6, 0, false, "parallel rays"},
        {0, 0, false, "coincident rays"},
        {1.0, 6.5e-5, false, "a nearly collimated beam"},
        {0.2, 1e-3, false, "diverging from the source 200 mm back"},
    };
    for (const Case& c : cases) {
        DetectorHit a, b;
        a.wavelength = b.wavelength = kLambda;
        a.opticalPath = b.opticalPath = 200;
        b.pos = c.dx;
        b.pathSlope = c.ds;
        EXPECT_EQ(raysCrossAtFocus(a, b), c.focus) << c.what;
        EXPECT_EQ(raysCrossAtFocus(b, a), c.focus) << c.what;
    }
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
    // 8 points per fringe period at the widest angle between the set's
    // waves, spans and focus bands alike, and never fewer than 8.
    struct Case {
        double slopeLow, slopeHigh, w;
        bool band;
        int32_t samples;
    } cases[] = {
        {0, 0, 0.01, false, 8},     // parallel wavefronts: the floor
        {0, 0.01, 0.01, false, 8},  // 1.6 needed
        {0, 0.5, 0.01, false, 80},
        {-1, 1, 0.01, false, 320},
        {-1, 1, 1.0, false, 32000},  // the work budget shares out the rest
        {-0.02, 0.02, 0.05, true, 32},
    };
    for (const Case& c : cases) {
        BeamSet set;
        set.wavelength = kLambda;
        CoherentSpan s;
        s.slopeFrom = s.slopeTo = 0;
        set.spans.push_back(s);
        if (c.band) {
            FocusBand b;
            b.slopeLow = c.slopeLow;
            b.slopeHigh = c.slopeHigh;
            set.bands.push_back(b);
        } else {
            s.slopeFrom = c.slopeLow;
            s.slopeTo = 0.5 * (c.slopeLow + c.slopeHigh);
            set.spans.push_back(s);
            s.slopeFrom = s.slopeTo = c.slopeHigh;
            set.spans.push_back(s);
        }
        EXPECT_EQ(samplesPerPixel(set, c.w), c.samples) << c.slopeHigh << " " << c.w;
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
    DetectorReadout r = blankReadout(400);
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
    const DetectorReadout r =
        computeDetectorReadout(testDetector(2, 200), hits, coherentBench(), true);
    EXPECT_EQ(r.beamCount, 1);
    EXPECT_GT(r.visibility, 0.5);
}

TEST(CoherentSum, SpanPowerLandsExactlyInThePixelsItCovers) {
    // Two rays of one fan, 1 and 3 mW, on 8 pixels of 10 um: the irradiance
    // runs linearly from 1/d to 3/d between them and stays flat over each
    // outer half. However narrow the fan and wherever it falls, each pixel
    // receives exactly the power over its width.
    struct Case {
        double a, b;
        double pixels[8];
    } cases[] = {
        {-0.0125, 0.0125, {0, 0.2, 0.41, 0.64, 0.96, 1.19, 0.6, 0}},
        {0.0049999, 0.0050001, {0, 0, 0, 0, 4, 0, 0, 0}},
        {0.01 - 5e-8, 0.01 + 5e-8, {0, 0, 0, 0, 1.25, 2.75, 0, 0}},
        {0.035, 0.045, {0, 0, 0, 0, 0, 0, 0, 0.5 + 0.75}},  // partly off the sensor
    };
    for (const Case& c : cases) {
        std::vector<DetectorHit> hits = planeWave(1, 0, 100, c.a, c.b - c.a, 2, 1);
        hits[1].power = 3;
        DetectorReadout r = blankReadout(8);
        const CoherentSum sum = sumCoherent(r, hits, coherentBench(), 8, 0.01, 0.08);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(sum.without[i], c.pixels[i], 1e-9) << c.a << " pixel " << i;
            EXPECT_NEAR(sum.with[i], c.pixels[i], 1e-9) << c.a << " pixel " << i;
            EXPECT_NEAR(r.profile[i], c.pixels[i], 1e-6) << c.a << " pixel " << i;
        }
    }
}

TEST(FocusBands, BeamletCarriesItsPowerAndBandsOfOtherSlopesAreOrthogonal) {
    // A band of path slopes 0 .. 0.004 at 500 nm: a beamlet lambda / 0.004 =
    // 0.125 mm wide whose power over the face is the band's (Parseval), also
    // when its amplitude tilts across the band; the next band of slopes adds
    // to it without any cross power.
    const double width = kLambda * 1e-6 / 0.004;
    FocusBand band;
    band.slopeHigh = 0.004;
    band.power = 1;
    band.centre = 0.1;
    band.path = 50;
    FocusBand next = band;
    next.slopeLow = 0.004;
    next.slopeHigh = 0.008;
    const double dx = width / 200;
    for (double weightHigh : {1.0, 9.0}) {
        band.weightHigh = weightHigh;
        double power = 0;
        Complex cross{0, 0};
        for (double x = band.centre - 200 * width; x < band.centre + 200 * width; x += dx) {
            const Complex a = bandAmplitude(band, kLambda, x, 50);
            power += std::norm(a) * dx;
            cross += cmulConj(a, bandAmplitude(next, kLambda, x, 50)) * dx;
        }
        EXPECT_NEAR(power, 1, 2e-3) << weightHigh;
        EXPECT_LT(std::abs(cross), 2e-3) << weightHigh;
    }
    // Uniform: peak power x slope range / lambda, first zeros lambda / range away.
    band.weightHigh = 1;
    EXPECT_NEAR(std::norm(bandAmplitude(band, kLambda, band.centre, 50)), 8.0, 1e-9);
    EXPECT_LT(std::norm(bandAmplitude(band, kLambda, band.centre + width, 50)), 1e-20);
    EXPECT_LT(std::norm(bandAmplitude(band, kLambda, band.centre - width, 50)), 1e-20);
}

TEST(CoherentFields, LinearPhaseIntegralMatchesQuadrature) {
    // Both sides of the switch from the series to the closed form.
    for (double beta : {0.0, 1e-4, 0.2, 0.2499, 0.2501, 1.0, 7.0, 60.0}) {
        for (const auto& [f0, f1] : {std::pair{1.0, 3.0}, std::pair{2.0, -1.0}}) {
            const int n = 20000;
            Complex simpson{0, 0};
            for (int j = 0; j <= n; ++j) {
                const double t = static_cast<double>(j) / n;
                const double weight = j == 0 || j == n ? 1 : (j % 2 ? 4 : 2);
                const Complex turn{std::cos(beta * t), std::sin(beta * t)};
                simpson += weight * (f0 + (f1 - f0) * t) * turn;
            }
            simpson /= 3.0 * n;
            const Complex exact = linearPhaseIntegral(f0, f1, beta);
            EXPECT_NEAR(exact.real(), simpson.real(), 1e-9) << beta;
            EXPECT_NEAR(exact.imag(), simpson.imag(), 1e-9) << beta;
        }
    }
}

TEST_F(TwoBeams, PartialCoherenceScalesTheVisibility) {
    // Equal beams: the visibility is the coherence factor exp(-(path
    // difference / coherence length)^2), 1 mm of coherence here.
    for (double offset : {0.0, 0.5, 1.0, 2.0}) {
        const DetectorReadout r =
            computeDetectorReadout(det, hits(0.001, offset), coherentBench(1, 0, 1.0), true);
        EXPECT_NEAR(r.visibility, std::exp(-offset * offset), 0.01) << offset;
    }
}

TEST_F(TwoBeams, ManyWavesAtOnePointAddLikeTheFewThatInterfere) {
    // Twelve weak beams far beyond the coherence length of the two (and of
    // each other) make every pixel hold 91 overlapping pairs, so it is
    // sampled instead of integrated pair by pair: the fringes of the two
    // must come out the same, the weak beams adding only their power.
    const Bench bench = coherentBench(1, 0, 1.0);
    const std::vector<DetectorHit> two = hits(0.001, 0.5);
    std::vector<DetectorHit> many = two;
    for (int j = 0; j < 12; ++j)
        many = join(many, planeWave(100 + j, 0, 110 + 10 * j, -2.2, 0.1, 45, 1e-5));
    const auto readout = [&](const std::vector<DetectorHit>& list) {
        DetectorReadout r = blankReadout(400);
        return sumCoherent(r, list, bench, 400, 0.01, 4);
    };
    const CoherentSum a = readout(two), b = readout(many);
    double top = 0;
    for (int i = 0; i < 400; ++i) top = std::max(top, a.with[i]);
    for (int i = 0; i < 400; ++i) {
        const double weak = b.without[i] - a.without[i];
        EXPECT_NEAR(b.with[i] - weak, a.with[i], 2e-3 * top) << i;
    }
}

TEST(CoherentSum, BudgetSharesOutTheSamplesAndKeepsThePower) {
    // Forty wavelengths, each focused to a point of a 4096-pixel sensor 2 mm
    // wide: together they ask for far more than the budget. The samples are
    // shared out, the sets beyond it are summed without interference, and
    // every set still delivers its power.
    std::vector<DetectorHit> hits;
    for (int line = 0; line < 40; ++line) {
        std::vector<DetectorHit> focus = crossingRays(11, 0.01 * line - 0.2, 0.004, 0.1);
        for (size_t i = 0; i < focus.size(); ++i) {
            focus[i].wavelength = kLambda + line;
            focus[i].power *= 1 + i % 2;  // uneven, so that every pair keeps its own band
        }
        hits = join(hits, focus);
    }
    int32_t beams = 0;
    const auto sets = buildBeamSets(hits, coherentBench(), 2.0 / 4096, beams);
    const CoherentWork work = planCoherentWork(sets, 4096, 2.0 / 4096, 2.0);
    EXPECT_GT(work.planned, 4 * kCoherentWorkBudget);
    EXPECT_LE(work.spent, kCoherentWorkBudget);
    EXPECT_GT(work.spent, 0.9 * kCoherentWorkBudget);
    EXPECT_GE(work.unsampledSets, 1);
    EXPECT_LT(work.unsampledSets, 20);
    const DetectorReadout r =
        computeDetectorReadout(testDetector(2, 4096), hits, coherentBench(), true);
    EXPECT_NEAR(r.power, r.rawPower, 0.02 * r.rawPower);
}
