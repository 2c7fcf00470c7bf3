// Readouts of small benches traced end to end: interference in a Michelson
// interferometer and the band of a grating spectrometer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "detectors/readout.h"
#include "optics/trace.h"

namespace {

constexpr double kHeNe = 632.8;

Element element(int32_t id, int32_t type, double x, double y, double angle, double size) {
    Element e;
    e.id = id;
    e.type = type;
    e.x = x;
    e.y = y;
    e.angle = angle;
    e.size = size;
    return e;
}

Bench benchOf(std::vector<Element> elements) {
    Bench b;
    b.boardWidth = 12;
    b.boardDepth = 12;
    b.elements = std::move(elements);
    int32_t top = 0;
    for (const Element& e : b.elements) top = std::max(top, e.id);
    b.nextId = top + 1;
    return b;
}

struct Michelson {
    double tiltDeg = 0.02;      // of the mirror in the reflected arm
    double pistonUm = 0;        // of the mirror in the straight arm
    double armExtra = 0;        // mm added to the straight arm
    bool crossedPolarizers = false;
    double coherenceLen = 300;
};

// Laser along +x into a 50/50 splitter at (100, 100); straight arm to a
// mirror at x = 150, reflected arm down to a mirror at y = 50; the
// recombined beams go up to a detector at (100, 150).
Bench michelson(const Michelson& m) {
    Element laser = element(1, Source, 40, 100, 0, 6);
    laser.srcKind = 3;
    laser.wavelength = kHeNe;
    laser.rays = 61;
    laser.divergence_mrad = 0;
    laser.coherent = true;
    laser.coherenceLen = m.coherenceLen;
    laser.polKind = 1;
    laser.polAngle = 45;
    Element splitter = element(2, BeamSplitter, 100, 100, 45, 25.4);
    splitter.splitR = 0.5;
    Element straight = element(3, Mirror, 150 + m.armExtra, 100, 180, 25.4);
    straight.reflectivity = 1;
    straight.piston_um = m.pistonUm;
    Element folded = element(4, Mirror, 100, 50, 90 + m.tiltDeg, 25.4);
    folded.reflectivity = 1;
    Element det = element(5, Detector, 100, 150, 270, 10);
    det.pixels = 500;
    std::vector<Element> parts = {laser, splitter, straight, folded, det};
    if (m.crossedPolarizers) {
        Element p0 = element(6, Polarizer, 125, 100, 0, 25.4);
        p0.axisDeg = 0;
        p0.polT = 1;
        p0.extinction = 0;
        Element p90 = element(7, Polarizer, 100, 75, 90, 25.4);
        p90.axisDeg = 90;
        p90.polT = 1;
        p90.extinction = 0;
        parts.push_back(p0);
        parts.push_back(p90);
    }
    return benchOf(parts);
}

DetectorReadout readoutOf(const Bench& bench, int32_t detectorId, bool interference = true) {
    const TraceResult result = trace(bench);
    const auto it = result.detectorHits.find(detectorId);
    const std::vector<DetectorHit> none;
    return computeDetectorReadout(*findElement(bench, detectorId),
                                  it == result.detectorHits.end() ? none : it->second, bench,
                                  interference);
}

// Local maxima well inside the 6 mm beam (pixels 100..400 of 500).
std::vector<int> peaks(const std::vector<float>& p) {
    std::vector<int> out;
    for (size_t i = 110; i < 390; ++i)
        if (p[i] > p[i - 1] && p[i] >= p[i + 1]) out.push_back(static_cast<int>(i));
    return out;
}

// Phase (in periods) of the fringes at pixel 0, from a fit at the period.
double fringePhase(const std::vector<float>& p, double periodPixels) {
    double c = 0, s = 0;
    for (size_t i = 150; i < 350; ++i) {
        const double a = 2 * M_PI * i / periodPixels;
        c += p[i] * std::cos(a);
        s += p[i] * std::sin(a);
    }
    return std::atan2(s, c) / (2 * M_PI);
}

}  // namespace

TEST(MichelsonReadout, TiltedMirrorGivesTwoBeamFringes) {
    const Bench bench = michelson({});
    const TraceResult result = trace(bench);
    const std::vector<DetectorHit>& hits = result.detectorHits.at(5);
    ASSERT_FALSE(hits.empty());
    double slopeLow = 1e9, slopeHigh = -1e9;
    for (const DetectorHit& h : hits) {
        slopeLow = std::min(slopeLow, h.pathSlope);
        slopeHigh = std::max(slopeHigh, h.pathSlope);
    }
    const DetectorReadout r = computeDetectorReadout(*findElement(bench, 5), hits, bench, true);
    ASSERT_TRUE(r.coherentLight);
    EXPECT_EQ(r.beamCount, 2);
    EXPECT_GT(r.visibility, 0.97);
    // Period λ / Δslope, in pixels of 20 µm.
    const double period = kHeNe * 1e-6 / (slopeHigh - slopeLow) / 0.02;
    EXPECT_NEAR(period, 45.3, 1.0);  // a 0.02° tilt turns the beam by 0.04°
    const std::vector<int> top = peaks(r.profile);
    ASSERT_GE(top.size(), 4u);
    for (size_t i = 1; i < top.size(); ++i) EXPECT_NEAR(top[i] - top[i - 1], period, 1.5);
    // Both beams reach the detector, a quarter of the light each.
    EXPECT_NEAR(r.rawPower, 0.5, 1e-9);
}

TEST(MichelsonReadout, QuarterWavePistonShiftsFringesByHalfAPeriod) {
    const DetectorReadout a = readoutOf(michelson({}), 5);
    const DetectorReadout b = readoutOf(michelson({.pistonUm = kHeNe / 4000}), 5);
    const double period = 45.3;
    double shift = fringePhase(b.profile, period) - fringePhase(a.profile, period);
    shift -= std::floor(shift);  // 0..1 periods
    EXPECT_NEAR(shift, 0.5, 0.03);
    EXPECT_GT(b.visibility, 0.97);
}

TEST(MichelsonReadout, CrossedPolarizersRemoveTheFringes) {
    const DetectorReadout r = readoutOf(michelson({.crossedPolarizers = true}), 5);
    ASSERT_TRUE(r.coherentLight);
    EXPECT_EQ(r.beamCount, 2);
    EXPECT_LT(r.visibility, 0.02);
}

TEST(MichelsonReadout, ArmsBeyondTheCoherenceLengthAddInPower) {
    // 20 mm more arm is 40 mm of path against 5 mm of coherence.
    const DetectorReadout r = readoutOf(michelson({.armExtra = 20, .coherenceLen = 5}), 5);
    ASSERT_TRUE(r.coherentLight);
    EXPECT_EQ(r.beamCount, 2);
    EXPECT_LT(r.visibility, 1e-6);
}

TEST(MichelsonReadout, InterferenceSwitchOffBinsRaysOneByOne) {
    const Bench bench = michelson({});
    const DetectorReadout r = readoutOf(bench, 5, false);
    EXPECT_FALSE(r.coherentLight);
    EXPECT_EQ(r.visibility, 0.0);
    EXPECT_DOUBLE_EQ(r.power, r.rawPower);
    // Without fringes the profile is smooth: no pixel deep below its neighbours.
    const DetectorReadout coherent = readoutOf(bench, 5, true);
    EXPECT_GT(coherent.peakIrradiance, 1.5 * r.peakIrradiance);
}

// Collimated broadband light through a 600 lines/mm transmission grating at
// (100, 100); the detector sits 100 mm away in the +1 or -1 order at 550 nm.
Bench spectrometer(int order, int32_t specKind) {
    Element lamp = element(1, Source, 50, 100, 0, 2);
    lamp.srcKind = 3;
    lamp.specKind = specKind;
    lamp.bbMin = 420;
    lamp.bbMax = 680;
    lamp.bbSamples = 7;
    lamp.rays = 5;
    lamp.divergence_mrad = 0;
    Element grating = element(2, Grating, 100, 100, 0, 25.4);
    grating.linesPerMm = 600;
    grating.maxOrder = 1;
    const double theta = std::asin(550e-6 * 600) * 180 / M_PI * order;
    const double t = theta * M_PI / 180;
    Element det = element(3, Detector, 100 + 100 * std::cos(t), 100 + 100 * std::sin(t),
                          180 + theta, 60);
    det.pixels = 600;
    return benchOf({lamp, grating, det});
}

TEST(SpectrometerReadout, BroadbandGratingGivesAContinuousDispersedBand) {
    struct Case {
        int order;
        int32_t specKind;
        bool reversed;
    } cases[] = {{1, 2, true}, {-1, 2, false}, {1, 3, true}};
    for (const Case& c : cases) {
        const DetectorReadout r = readoutOf(spectrometer(c.order, c.specKind), 3);
        ASSERT_GT(r.rayCount, 0u) << c.order;
        ASSERT_TRUE(r.dispersionValid) << c.order;
        EXPECT_EQ(r.dispersionReversed, c.reversed) << c.order;
        EXPECT_LT(std::min(r.wavelengthAtStart, r.wavelengthAtEnd), 420);
        EXPECT_GT(std::max(r.wavelengthAtStart, r.wavelengthAtEnd), 680);
        // One continuous band between the first and last lit pixel.
        size_t first = 0, last = r.profile.size() - 1;
        while (first < last && r.profile[first] == 0) ++first;
        while (last > first && r.profile[last] == 0) --last;
        EXPECT_GT(last - first, 100u);  // about 17 mm of 60
        for (size_t i = first; i <= last; ++i) EXPECT_GT(r.profile[i], 0.0f) << i;
        EXPECT_DOUBLE_EQ(r.spectrumMin, 420);
        EXPECT_DOUBLE_EQ(r.spectrumMax, 680);
    }
}
