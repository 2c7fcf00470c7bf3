#include "examples/examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "detectors/bench_evaluation.h"
#include "layout/layout_file.h"
#include "optics/geometry.h"

namespace {

const Element& byId(const Bench& bench, int32_t id) {
    const Element* e = findElement(bench, id);
    if (!e) throw std::runtime_error("no element " + std::to_string(id));
    return *e;
}

struct Evaluated {
    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
};

Evaluated evaluate(const Bench& bench) {
    Evaluated ev;
    evaluateBench(bench, TraceSettings{}, true, ev.result, ev.readouts);
    return ev;
}

// The beam direction and target of the Czerny-Turner grating.
void czernyTurnerVectors(double& bx, double& by, double& tx, double& ty) {
    const double dx = 215 - 480.0, dy = 228 - 335.0;
    bx = dx / std::hypot(dx, dy), by = dy / std::hypot(dx, dy);
    const double ex = 480 - 215.0, ey = 125 - 228.0;
    tx = ex / std::hypot(ex, ey), ty = ey / std::hypot(ex, ey);
}

}  // namespace

TEST(Examples, EveryBenchHasGaplessIdsAndTheStandardBoard) {
    for (int i = 0; i < exampleCount(); i++) {
        SCOPED_TRACE(exampleName(i));
        const Bench b = buildExample(i);
        ASSERT_FALSE(b.elements.empty());
        EXPECT_EQ(b.boardWidth, 24);
        EXPECT_EQ(b.boardDepth, 18);
        for (size_t k = 0; k < b.elements.size(); k++) {
            EXPECT_EQ(b.elements[k].id, static_cast<int32_t>(k + 1));
            EXPECT_FALSE(b.elements[k].name.empty());
            EXPECT_GT(b.elements[k].angle, -180.0);
            EXPECT_LE(b.elements[k].angle, 180.0);
        }
        EXPECT_EQ(b.nextId, static_cast<int32_t>(b.elements.size() + 1));
    }
}

TEST(Examples, IndicesOutsideTheListGiveThePolarizationOptics) {
    EXPECT_EQ(exampleCount(), 7);
    const std::string last = writeLayout(buildExample(6));
    for (int index : {7, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(exampleName(index), "Polarization optics");
        EXPECT_EQ(writeLayout(buildExample(index)), last);
    }
    EXPECT_STREQ(exampleName(0), "Transmission-grating spectrometer");
    EXPECT_STREQ(exampleName(5), "Simple polarization (PBS + analyzer)");
}

TEST(Examples, DerivedPlacementsMatchTheirGeometry) {
    struct Case {
        int example;
        int32_t id;
        double x, y, angle, tolerance;
    };
    const Case cases[] = {
        {0, 4, 312.00, 177.15, 19.2688, 0.01},    // focusing lens on the first order
        {0, 5, 455.50, 227.32, -160.73, 0.01},    // line sensor facing back along it
        {1, 2, 480, 335, -167.020, 0.001},        // collimating mirror
        {1, 4, 480, 125, 167.394, 0.001},         // focusing mirror
        {1, 5, 120.865, 149.940, -3.9725, 0.001}, // sensor 360 mm from it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.example) + "/" + std::to_string(c.id));
        const Bench b = buildExample(c.example);
        const Element& e = byId(b, c.id);
        EXPECT_NEAR(e.x, c.x, c.tolerance);
        EXPECT_NEAR(e.y, c.y, c.tolerance);
        EXPECT_NEAR(e.angle, c.angle, c.tolerance);
    }
    const Bench ct = buildExample(1);
    EXPECT_NEAR(byId(ct, 2).roc, 730.75, 0.01);
    EXPECT_NEAR(byId(ct, 4).roc, 728.25, 0.01);
    EXPECT_DOUBLE_EQ(byId(ct, 4).size, 70);
    EXPECT_DOUBLE_EQ(byId(ct, 2).size, 50);
}

TEST(Examples, ExampleLensReachesItsFocalLength) {
    struct Case {
        double f, diameter, thickness;
    };
    for (const Case& c : {Case{20, 12.7, 3}, {25, 12.7, 3}, {100, 25.4, 4}, {150, 40, 6}}) {
        const Element lens = exampleLens(0, c.f, c.diameter, c.thickness);
        EXPECT_EQ(lens.type, Lens);
        EXPECT_DOUBLE_EQ(lens.size, c.diameter);
        EXPECT_NEAR(lensData(lens, referenceWavelength).efl, c.f, 1e-6 * c.f) << c.f;
    }
}

TEST(Examples, AimedMirrorBisectsAndSurvivesDegenerateAims) {
    // A at 100 mm straight in front and B likewise: an on-axis mirror of
    // radius 200 mm (focal length 100 mm).
    const Element m = aimedMirror(0, 0, 100, 0, 300, 0);
    EXPECT_NEAR(m.angle, 0, 1e-12);
    EXPECT_NEAR(m.roc, 200, 1e-9);
    // A and B on opposite sides: no image exists; the radius stays finite.
    const Element opposite = aimedMirror(0, 0, -100, 0, 100, 0);
    EXPECT_TRUE(std::isfinite(opposite.roc));
    EXPECT_GT(opposite.roc, 0);
    const Element coincident = aimedMirror(5, 5, 5, 5, 5, 5);
    EXPECT_TRUE(std::isfinite(coincident.roc));
}

TEST(Examples, GratingDirectionFollowsTheGratingEquation) {
    struct Case {
        LocalDirection in;
        int order;
        bool reflective;
        bool propagates;
        double u, v;
    };
    const double s1 = 550e-6 * 600;  // first-order sine at normal incidence
    const Case cases[] = {
        {{1, 0}, 0, false, true, 1, 0},
        {{1, 0}, 1, false, true, std::sqrt(1 - s1 * s1), s1},
        {{1, 0}, 1, true, true, -std::sqrt(1 - s1 * s1), s1},
        {{-1, 0}, -1, false, true, -std::sqrt(1 - s1 * s1), -s1},
        {{-1, 0}, 1, true, true, std::sqrt(1 - s1 * s1), s1},
        {{0.8, 0.6}, 3, false, false, 0, 0},  // 0.6 + 0.99 is past grazing
        {{0, 1}, 0, false, false, 0, 0},      // exactly grazing: |s| = 1
    };
    for (const Case& c : cases) {
        const auto out = gratingDirection(c.in, c.order, 550, 600, c.reflective);
        ASSERT_EQ(out.has_value(), c.propagates) << c.in.u << "," << c.in.v << " m=" << c.order;
        if (!out) continue;
        EXPECT_NEAR(out->u, c.u, 1e-12);
        EXPECT_NEAR(out->v, c.v, 1e-12);
    }
}

TEST(Examples, CzernyTurnerGratingSearch) {
    double bx, by, tx, ty;
    czernyTurnerVectors(bx, by, tx, ty);
    const double angle = searchGratingAngle(bx, by, tx, ty, 600);
    EXPECT_NEAR(angle, -9.85, 0.01);
    EXPECT_DOUBLE_EQ(byId(buildExample(1), 3).angle, angle);

    // Another groove density needs another angle; one so dense that no
    // first order propagates leaves the grating square.
    EXPECT_GT(std::abs(searchGratingAngle(bx, by, tx, ty, 1200) - angle), 1.0);
    EXPECT_EQ(searchGratingAngle(bx, by, tx, ty, 4000), 0.0);
}

TEST(Examples, GratingSpectrometerTracesAndFocusesTheFirstOrder) {
    const Bench b = buildExample(0);
    const Evaluated ev = evaluate(b);
    EXPECT_EQ(ev.result.sourceRays, 135);  // 9 wavelength bins x 15 rays

    // 550 nm of the first order lands at the sensor's centre.
    const DetectorReadout& sensor = ev.readouts.at(5);
    ASSERT_GT(sensor.rayCount, 0u);
    const SpectrumLine* green = nullptr;
    for (const SpectrumLine& line : sensor.spectrumLines)
        if (std::abs(line.wavelength - 550) < 0.01) green = &line;
    ASSERT_NE(green, nullptr);
    EXPECT_NEAR(green->meanPosition, 0, 0.5);
    EXPECT_TRUE(sensor.dispersionValid);

    // The zero order runs straight on into the dump: some segment ends on it.
    const Element& dump = byId(b, 6);
    const bool reachesDump = std::any_of(
        ev.result.segments.begin(), ev.result.segments.end(), [&](const RaySegment& s) {
            return std::abs(s.x2 - dump.x) < 3 && std::abs(s.y2 - dump.y) < 15 &&
                   std::abs(s.y1 - s.y2) < 0.02 * std::abs(s.x2 - s.x1);
        });
    EXPECT_TRUE(reachesDump);
}

TEST(Examples, BeamExpanderWidensTheLaserFourTimes) {
    const Bench b = buildExample(2);
    const Evaluated ev = evaluate(b);
    const std::vector<DetectorHit>& hits = ev.result.detectorHits.at(4);
    ASSERT_EQ(hits.size(), 7u);
    const auto [lo, hi] = std::minmax_element(
        hits.begin(), hits.end(),
        [](const DetectorHit& a, const DetectorHit& c) { return a.pos < c.pos; });
    const double atProfiler = hi->pos - lo->pos;

    // The laser diverges by 1 mrad, so compare with the beam where it enters
    // the expander: the ends of the launch segments.
    const Element& laser = byId(b, 1);
    double yMin = 1e9, yMax = -1e9;
    for (const RaySegment& s : ev.result.segments) {
        if (std::abs(s.x1 - laser.x) > 1e-9) continue;
        yMin = std::min(yMin, s.y2);
        yMax = std::max(yMax, s.y2);
    }
    ASSERT_GT(yMax - yMin, laser.size);
    EXPECT_NEAR(atProfiler / (yMax - yMin), 4.0, 0.08);
    EXPECT_NEAR(atProfiler / laser.size, 4.0, 0.15);
}

TEST(Examples, SimplePolarizationArmsCarryTheirStates) {
    const Bench b = buildExample(5);
    const Evaluated ev = evaluate(b);

    const DetectorReadout& p = ev.readouts.at(5);  // transmitted: in the bench plane
    ASSERT_TRUE(p.hasPolarization);
    EXPECT_GT(p.degreeOfPolarization, 0.99);
    EXPECT_GT(p.s1, 0.99);
    EXPECT_NEAR(p.ellipseAngle, 0, 1);

    const DetectorReadout& s = ev.readouts.at(4);  // after the analyzer at 45 deg
    ASSERT_TRUE(s.hasPolarization);
    EXPECT_GT(s.degreeOfPolarization, 0.99);
    EXPECT_GT(s.s2, 0.99);
    EXPECT_NEAR(s.ellipseAngle, 45, 1);
}

TEST(Examples, EvaluationGivesEveryDetectorAHitListAndAReadout) {
    for (int i = 0; i < exampleCount(); i++) {
        SCOPED_TRACE(exampleName(i));
        const Bench b = buildExample(i);
        TraceResult result;
        std::map<int32_t, DetectorReadout> readouts;
        readouts[999] = DetectorReadout{};  // stale entry from an earlier bench
        evaluateBench(b, TraceSettings{}, true, result, readouts);
        size_t detectors = 0;
        for (const Element& e : b.elements) {
            if (e.type != Detector) continue;
            detectors++;
            EXPECT_EQ(result.detectorHits.count(e.id), 1u);
            ASSERT_EQ(readouts.count(e.id), 1u);
            EXPECT_EQ(readouts.at(e.id).rayCount, result.detectorHits.at(e.id).size());
        }
        EXPECT_EQ(readouts.size(), detectors);
    }
}

TEST(Examples, SignatureCoversTheSettingsThatChangeATrace) {
    const Bench b = buildExample(2);
    const TraceSettings base;
    const std::string s0 = traceSignature(b, base, true);
    EXPECT_EQ(s0.rfind(writeLayout(b), 0), 0u);
    EXPECT_EQ(s0.substr(writeLayout(b).size()), "|40|0.001|150|1|400000");

    TraceSettings limit = base;
    limit.segmentLimit = 10;  // a changed limit must not reuse the old trace
    TraceSettings drop = base;
    drop.dropFraction = 0.002;
    Bench moved = b;
    moved.elements[0].x += 0.5;
    EXPECT_NE(traceSignature(b, limit, true), s0);
    EXPECT_NE(traceSignature(b, drop, true), s0);
    EXPECT_NE(traceSignature(b, base, false), s0);
    EXPECT_NE(traceSignature(moved, base, true), s0);
    EXPECT_EQ(traceSignature(buildExample(2), base, true), s0);
}
