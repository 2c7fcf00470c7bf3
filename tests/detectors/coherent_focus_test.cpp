// Coherent light brought to a focus on or near a detector, traced end to
// end: the sensor reads the power that arrives wherever it stands, the spot
// has the width diffraction gives it, folds keep their power, and the
// examples keep their figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "detectors/bench_evaluation.h"
#include "detectors/readout.h"
#include "examples/examples.h"
#include "model/catalogue.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "optics/trace.h"

namespace {

constexpr double kYellow = 587.56;  // nm
constexpr int32_t kDetectorId = 3;

// A 1 mW coherent laser beam, 11 rays over 4 mm along y = 100, through a
// lens of f = 100 mm at x = 150 onto a detector 2 mm wide at detectorX.
Bench laserFocus(bool ideal, double detectorX, int32_t pixels, int32_t rays = 11) {
    Element laser = createElement(2);
    laser.id = 1;
    laser.x = 50;
    laser.y = 100;
    laser.size = 4;
    laser.rays = rays;
    laser.wavelength = kYellow;
    laser.power_mW = 1;
    Element lens = createElement(9);
    lens.id = 2;
    lens.x = 150;
    lens.y = 100;
    if (ideal) lens.lModel = LensIdeal;
    setFocalLength(lens, 100);
    Element det = createElement(18);
    det.id = kDetectorId;
    det.x = detectorX;
    det.y = 100;
    det.size = 2;
    det.pixels = pixels;
    Bench b;
    b.boardWidth = 24;
    b.boardDepth = 12;
    b.elements = {laser, lens, det};
    b.nextId = 4;
    return b;
}

// A coherent point source at x = 50 imaged by a lens of f = 100 mm at
// x = 250 to about x = 450.
Bench pointImage(bool ideal, double detectorX, int32_t rays) {
    Bench b = laserFocus(ideal, detectorX, 256);
    Element& source = b.elements[0];
    source = createElement(0);
    source.id = 1;
    source.x = 50;
    source.y = 100;
    source.rays = rays;
    source.spreadDeg = 2;
    source.wavelength = kYellow;
    source.coherent = true;
    source.polKind = PolLinear;
    b.elements[1].x = 250;
    return b;
}

struct Reading {
    DetectorReadout readout;
    double arrived = 0;  // mW of the hits that land on the sensor
    double aperture = 0;  // half the spread of the hits' path slopes
    size_t hits = 0;
};

Reading read(const Bench& bench) {
    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    evaluateBench(bench, {}, true, result, readouts);
    Reading r;
    r.readout = readouts.at(kDetectorId);
    const double half = findElement(bench, kDetectorId)->size / 2;
    double low = 1e9, high = -1e9;
    for (const DetectorHit& h : result.detectorHits.at(kDetectorId)) {
        if (std::fabs(h.pos) < half) r.arrived += h.power;
        low = std::min(low, h.pathSlope);
        high = std::max(high, h.pathSlope);
    }
    r.aperture = (high - low) / 2;
    r.hits = result.detectorHits.at(kDetectorId).size();
    return r;
}

// The detector position between from and to where the hits lie closest
// together (the spread falls towards the focus and rises after it).
template <typename Make>
double focusBetween(Make make, double from, double to) {
    const auto spread = [&](double x) {
        TraceResult t = trace(make(x));
        const auto it = t.detectorHits.find(kDetectorId);
        if (it == t.detectorHits.end() || it->second.empty()) return 1e30;
        double low = 1e9, high = -1e9;
        for (const DetectorHit& h : it->second) {
            low = std::min(low, h.pos);
            high = std::max(high, h.pos);
        }
        return high - low;
    };
    while (to - from > 1e-5) {
        const double a = from + (to - from) / 3, b = to - (to - from) / 3;
        if (spread(a) < spread(b))
            to = b;
        else
            from = a;
    }
    return (from + to) / 2;
}

double laserFocusAt(bool ideal) {
    return focusBetween([&](double x) { return laserFocus(ideal, x, 256); }, 245, 260);
}

}  // namespace

TEST(FocusedBeam, ReadsThePowerThatArrivesAtAndAroundTheFocus) {
    // At the focus and at 20 places within 0.1 mm of it, each off the pixel
    // grid by its own fraction of a pixel (7.8 um).
    const double w = 2.0 / 256;
    for (bool ideal : {true, false}) {
        const double focus = laserFocusAt(ideal);
        for (int k = -10; k <= 10; ++k) {
            const double x = focus + 0.0095 * k + w * std::fmod(0.37 * k + 1, 1.0) * (k != 0);
            const Reading r = read(laserFocus(ideal, x, 256));
            ASSERT_EQ(r.hits, 11u);
            EXPECT_NEAR(r.readout.power, r.arrived, 0.02 * r.arrived) << ideal << " " << x - focus;
            EXPECT_TRUE(std::isfinite(r.readout.peakIrradiance));
            EXPECT_GT(r.readout.peakIrradiance, 0);
        }
    }
}

TEST(FocusedBeam, PeakStaysSteadyAsTheSensorMovesByFractionsOfAPixel) {
    const double w = 2.0 / 256;
    for (bool ideal : {true, false}) {
        const double focus = laserFocusAt(ideal);
        double previous = 0;
        for (int j = 0; j <= 16; ++j) {
            const Reading r = read(laserFocus(ideal, focus + j * w / 16, 256));
            EXPECT_NEAR(r.readout.power, r.arrived, 0.02 * r.arrived) << ideal << " " << j;
            if (j > 0) {
                const double ratio = r.readout.peakIrradiance / previous;
                EXPECT_LT(std::max(ratio, 1 / ratio), 2.0) << ideal << " " << j;
            }
            previous = r.readout.peakIrradiance;
        }
    }
}

TEST(FocusedBeam, SpotHasTheDiffractionWidth) {
    // Pixels of 0.5 um resolve the spot of a beam of numerical aperture
    // 0.02: its full width at half maximum is about lambda / (2 NA).
    for (int32_t rays : {11, 101}) {
        const Reading r = read(laserFocus(true, laserFocusAt(true), 4096, rays));
        const double expected = kYellow * 1e-6 / (2 * r.aperture);
        EXPECT_NEAR(r.aperture, 0.02, 0.001);
        EXPECT_NEAR(r.readout.fwhm, expected, 0.2 * expected) << rays;
        EXPECT_NEAR(r.readout.power, r.arrived, 0.02 * r.arrived) << rays;
    }
}

TEST(FocusedBeam, PointSourceImagedByALensReadsItsPower) {
    for (bool ideal : {true, false}) {
        for (int32_t rays : {21, 201}) {
            const auto make = [&](double x) { return pointImage(ideal, x, rays); };
            const double image = focusBetween(make, 440, 460);
            for (double dz : {-0.05, 0.0, 0.013, 0.05}) {
                const Reading r = read(make(image + dz));
                ASSERT_EQ(r.hits, static_cast<size_t>(rays));
                EXPECT_NEAR(r.readout.power, r.arrived, 0.02 * r.arrived)
                    << ideal << " " << rays << " " << dz;
            }
        }
    }
}

TEST(FocusedBeam, FanFoldingOnAConcaveMirrorKeepsItsPower) {
    // A point source 15 degrees off the axis of a concave mirror (R 200 mm):
    // the reflected fan folds over itself near its astigmatic focus about
    // 140 mm from the mirror. The sensor, across the reflected beam, is
    // moved through the fold.
    for (double d : {125.0, 135.0, 140.0, 145.0, 155.0}) {
        Element source = createElement(0);
        source.id = 1;
        source.x = 100;
        source.y = 200;
        source.rays = 41;
        source.spreadDeg = 8;
        source.wavelength = 632.8;
        source.coherent = true;
        source.polKind = PolLinear;
        Element mirror = createElement(5);
        mirror.id = 2;
        mirror.x = 400;
        mirror.y = 200;
        mirror.angle = 195;
        mirror.size = 50.8;
        mirror.roc = 200;
        mirror.reflectivity = 1;
        const double a = 210 * kDegToRad;
        Element det = createElement(18);
        det.id = kDetectorId;
        det.x = 400 + d * std::cos(a);
        det.y = 200 + d * std::sin(a);
        det.angle = 30;
        det.size = 10;
        det.pixels = 1024;
        Bench b;
        b.boardWidth = 24;
        b.boardDepth = 18;
        b.elements = {source, mirror, det};
        b.nextId = 4;
        const Reading r = read(b);
        ASSERT_EQ(r.hits, 41u) << d;
        EXPECT_NEAR(r.readout.power, r.arrived, 0.02 * r.arrived) << d;
    }
}

TEST(CoherentExamples, KeepTheirFigures) {
    // The figures the examples' coherent detectors read before focus bands
    // and exact span powers: received power, visibility, beam count and
    // centroid (the centroid, near 0, within 0.5 % of the beam width).
    struct Case {
        int example;
        int32_t detector;
        double power, visibility;
        int32_t beams;
        double centroid, width;
    } cases[] = {
        {2, 4, 4.901074037258345, 0, 1, 9.06e-17, 1.9285773265081898},
        {4, 7, 2.3656401247787024, 0.9988922239679756, 2, -0.047123923544444446,
         2.3822577235840603},
        {6, 4, 2.500134220316313, 0, 1, 2.77e-14, 0.5539060655426211},
        {6, 7, 1.1252449929795305, 0, 1, -5.55e-17, 0.5891119609221113},
    };
    for (const Case& c : cases) {
        const Bench bench = buildExample(c.example);
        TraceResult result;
        std::map<int32_t, DetectorReadout> readouts;
        evaluateBench(bench, {}, true, result, readouts);
        const DetectorReadout& r = readouts.at(c.detector);
        ASSERT_TRUE(r.coherentLight) << c.example;
        EXPECT_NEAR(r.power, c.power, 0.005 * c.power) << c.example;
        EXPECT_NEAR(r.visibility, c.visibility, 0.005) << c.example;
        EXPECT_EQ(r.beamCount, c.beams) << c.example;
        EXPECT_NEAR(r.centroid, c.centroid, 0.005 * c.width) << c.example;
    }
}
