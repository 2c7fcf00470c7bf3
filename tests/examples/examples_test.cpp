/*
 * Checks the built-in example benches in two ways: as data, against tables of placements and
 * fields, and as working optics, by tracing them and reading their detectors. The helpers that
 * compute derived shapes and angles, for lenses, aimed mirrors and gratings, are also tested alone
 * with small cases. Traced tests go through evaluate(), which runs evaluateBench and returns hits
 * and readouts together, both looked up by detector id. Literal ids such as byId(b, 6) rely on
 * elements being numbered from 1 in the order they are built, which the first test guards.
 */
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

// A copy, so that callers may take it from a bench built in the same line.
Element byId(const Bench& bench, int32_t id) {
    // The pointer refers to an element inside the bench and would dangle once a temporary bench is
    // gone, so the element is copied out before returning.
    const Element* e = findElement(bench, id);
    // GoogleTest's ASSERT macros need a void function. Throwing still fails the test and keeps the
    // null pointer from being read.
    if (!e) throw std::runtime_error("no element " + std::to_string(id));
    return *e;
}

// Owns both outputs of one evaluation. References a test takes into the maps stay valid only as
// long as this object lives.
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
    // Unit vectors from the collimating mirror at (480, 335) to the grating at (215, 228), and
    // from there to the focusing mirror at (480, 125). The literals repeat the placements of
    // example 1, so moving any of these elements means changing them here as well.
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
            // Ids run from 1 without gaps, so an element's id is its index plus one and nextId is
            // the first free number.
            EXPECT_EQ(b.elements[k].id, static_cast<int32_t>(k + 1));
            EXPECT_FALSE(b.elements[k].name.empty());
            // Angles are kept in the half-open range (-180, 180]: 180 is allowed and -180 is not,
            // so each direction has one spelling.
            EXPECT_GT(b.elements[k].angle, -180.0);
            EXPECT_LE(b.elements[k].angle, 180.0);
        }
        EXPECT_EQ(b.nextId, static_cast<int32_t>(b.elements.size() + 1));
    }
}

TEST(Examples, IndicesOutsideTheListGiveThePolarizationOptics) {
    EXPECT_EQ(exampleCount(), 7);
    // Comparing the written layouts covers all that a layout file records, without a
    // field-by-field comparison of two benches.
    const std::string last = writeLayout(buildExample(6));
    for (int index : {7, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(exampleName(index), "Polarization optics");
        EXPECT_EQ(writeLayout(buildExample(index)), last);
    }
    EXPECT_STREQ(exampleName(0), "Transmission-grating spectrometer");
    EXPECT_STREQ(exampleName(5), "Simple polarization (PBS + analyzer)");
}

TEST(Examples, EveryElementHasItsNameKindPlaceAndSize) {
    // Derived placements are given to the precision the geometry is quoted
    // with; everything else is exact.
    constexpr double kNear = 0.01, kFine = 0.001, kExact = 1e-9;
    // The rows of one example must stand in the order of its elements, because the row carries no
    // id: the loop below counts it. A row inserted in the wrong place shifts all later ones of
    // that example.
    struct Row {
        int example;
        const char* name;
        int32_t type;
        double x, y, angle, size, tolerance;
    };
    // Derived values can be checked by hand. In example 0 the first order of 550 nm at 600
    // lines/mm leaves at asin(0.33) = 19.2688 degrees, the angle of the focusing lens, and the
    // sensor looks back along it at 19.27 - 180 = -160.73. In example 1 the entrance at (120, 310)
    // points to the mirror at (480, 335): atan(25 / 360) = 3.9725 degrees.
    const Row rows[] = {
        {0, "Sunlight (point)", Source, 76.2, 152.4, 0, 5, kExact},
        {0, "Collimator f=100", Lens, 176.2, 152.4, 0, 25.4, kExact},
        {0, "Grating 600/mm", Grating, 241.2, 152.4, 0, 30, kExact},
        {0, "Focusing lens f=150", Lens, 312.00, 177.15, 19.2688, 40, kNear},
        {0, "Line sensor", Detector, 455.50, 227.32, -160.73, 40, kNear},
        {0, "Zero-order dump", BeamBlock, 371.2, 152.4, 180, 30, kExact},
        {1, "Entrance (CFL lamp)", Source, 120, 310, 3.9725, 5, kFine},
        {1, "Collimating mirror", Mirror, 480, 335, -167.020, 50, kFine},
        {1, "Reflection grating 600/mm", Grating, 215, 228, -9.85, 50, kFine},
        {1, "Focusing mirror", Mirror, 480, 125, 167.394, 70, kFine},
        {1, "Line sensor", Detector, 120.865, 149.940, -3.9725, 60, kFine},
        {2, "HeNe laser", Source, 76.2, 228.6, 0, 2, kExact},
        {2, "L1 f=25", Lens, 151.2, 228.6, 0, 12.7, kExact},
        {2, "L2 f=100", Lens, 276.2, 228.6, 0, 25.4, kExact},
        {2, "Beam profiler", Detector, 426.2, 228.6, 180, 20, kExact},
        {3, "White collimated beam", Source, 76.2, 203.2, 0, 10, kExact},
        {3, "Dichroic (reflects 400-520 nm)", Dichroic, 251.2, 203.2, 135, 25.4, kExact},
        {3, "Blue channel", Detector, 251.2, 353.2, -90, 25.4, kExact},
        {3, "50/50 splitter", BeamSplitter, 401.2, 203.2, 135, 25.4, kExact},
        {3, "Reflected arm", Detector, 401.2, 353.2, -90, 25.4, kExact},
        {3, "Transmitted arm", Detector, 531.2, 203.2, 180, 25.4, kExact},
        {4, "HeNe laser", Source, 90, 250, 0, 2, kExact},
        {4, "Expander L1 f=20", Lens, 160, 250, 0, 12.7, kExact},
        {4, "Expander L2 f=100", Lens, 280, 250, 0, 25.4, kExact},
        {4, "50/50 cube", BeamSplitter, 390, 250, 135, 32, kExact},
        {4, "Fixed mirror", Mirror, 530, 250, 180, 25.4, kExact},
        {4, "Moving mirror", Mirror, 390, 390, -89.99, 25.4, kExact},
        {4, "Output port", Detector, 390, 120, 90, 20, kExact},
        {5, "White point source", Source, 239, 231, 0, 5, kExact},
        {5, "PBS cube", BeamSplitter, 313.3, 231, 135, 25.4, kExact},
        {5, "Analyzer at 45\u00b0", Polarizer, 313.3, 289.4, 90, 25.4, kExact},
        {5, "s arm (after analyzer)", Detector, 313.3, 329.2, -90, 15, kExact},
        {5, "p arm (transmitted)", Detector, 380.4, 231, 180, 15, kExact},
        {6, "Laser (linear 0\u00b0)", Source, 80, 230, 0, 2, kExact},
        {6, "\u03bb/2 plate at 22.5\u00b0", WavePlate, 190, 230, 0, 25.4, kExact},
        {6, "PBS cube", BeamSplitter, 310, 230, 135, 25.4, kExact},
        {6, "s arm (reflected)", Detector, 310, 360, -90, 15, kExact},
        {6, "\u03bb/4 plate at 45\u00b0", WavePlate, 420, 230, 0, 25.4, kExact},
        {6, "Analyzer", Polarizer, 510, 230, 0, 25.4, kExact},
        {6, "p arm (after analyzer)", Detector, 590, 230, 180, 15, kExact},
    };
    std::map<int, size_t> counts;
    for (const Row& row : rows) {
        // A new map entry starts at 0, so the first row of an example gets id 1.
        const int32_t id = static_cast<int32_t>(++counts[row.example]);
        SCOPED_TRACE(std::to_string(row.example) + "/" + std::to_string(id) + " " + row.name);
        const Bench b = buildExample(row.example);
        const Element& e = byId(b, id);
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.type, row.type);
        EXPECT_NEAR(e.x, row.x, row.tolerance);
        EXPECT_NEAR(e.y, row.y, row.tolerance);
        EXPECT_NEAR(e.angle, row.angle, row.tolerance);
        // Sizes are chosen, not computed, so they are exact even in rows whose placement has a
        // loose tolerance.
        EXPECT_NEAR(e.size, row.size, kExact);
        if (e.type == Detector) {
            EXPECT_EQ(e.pixels, 512);
        }
    }
    // The row loop cannot notice an element that has no row; comparing the counts does.
    for (const auto& [example, count] : counts)
        EXPECT_EQ(buildExample(example).elements.size(), count) << example;

    const char* const names[] = {"Transmission-grating spectrometer", "Czerny-Turner spectrometer",
                                 "Keplerian beam expander",          "Dichroic + beam splitter",
                                 "Michelson interferometer",         "Simple polarization (PBS + analyzer)",
                                 "Polarization optics"};
    for (int i = 0; i < exampleCount(); i++) EXPECT_STREQ(exampleName(i), names[i]);
}

TEST(Examples, FieldsChangedOnTopOfTheirOrigins) {
    // The broadband sources: spectrum kind, band, bins, rays, spread, power.
    struct SourceRow {
        int example;
        int32_t specKind;
        double bbMin, bbMax;
        int32_t bbSamples, rays;
        double spreadDeg, power_mW;
    };
    // The first entry names its type because the compiler cannot deduce one from bare braces; the
    // following entries then convert to it.
    for (const SourceRow& r : {SourceRow{0, 3, 400, 700, 9, 15, 9, 10}, {1, 6, 450, 650, 9, 13, 5, 10},
                               {3, 2, 420, 680, 9, 9, 20, 9}, {5, 2, 420, 680, 9, 5, 20, 1}}) {
        SCOPED_TRACE(r.example);
        // byId returns a copy by value, and binding it to a const reference keeps that copy alive
        // until the end of the loop body, although the bench is already gone.
        const Element& s = byId(buildExample(r.example), 1);
        EXPECT_EQ(s.specKind, r.specKind);
        EXPECT_DOUBLE_EQ(s.bbMin, r.bbMin);
        EXPECT_DOUBLE_EQ(s.bbMax, r.bbMax);
        EXPECT_EQ(s.bbSamples, r.bbSamples);
        EXPECT_EQ(s.rays, r.rays);
        EXPECT_DOUBLE_EQ(s.spreadDeg, r.spreadDeg);
        EXPECT_DOUBLE_EQ(s.power_mW, r.power_mW);
    }
    // The lasers keep the catalogue's line and change only their ray count.
    for (const auto& [example, rays] : {std::pair{2, 7}, {4, 11}, {6, 7}}) {
        // Examples 2, 4 and 6 are the laser benches; the other four are covered by the broadband
        // rows above.
        const Element& laser = byId(buildExample(example), 1);
        EXPECT_EQ(laser.rays, rays) << example;
        EXPECT_DOUBLE_EQ(laser.wavelength, 632.8) << example;
        EXPECT_TRUE(laser.coherent) << example;
    }
    // Lens anchors: front nodal point 1, rear nodal point 2.
    struct AnchorRow {
        int example;
        int32_t id, anchor;
        double thickness;
    };
    // The anchors let the distance between two lenses be the plain sum of focal lengths. In
    // example 2 the first lens is placed by its rear point at 151.2 and the second by its front
    // point at 276.2, 125 mm apart = 25 + 100. In example 4 it is 280 - 160 = 20 + 100. Other
    // anchors would shift the foci apart by part of the glass thickness.
    for (const AnchorRow& r : {AnchorRow{0, 2, 1, 4}, {0, 4, 1, 6}, {2, 2, 2, 3}, {2, 3, 1, 4},
                               {4, 2, 2, 3}, {4, 3, 1, 4}}) {
        const Element& lens = byId(buildExample(r.example), r.id);
        EXPECT_EQ(lens.anchor, r.anchor) << r.example << "/" << r.id;
        EXPECT_DOUBLE_EQ(lens.thickness, r.thickness) << r.example << "/" << r.id;
        EXPECT_EQ(lens.lShape, 0) << r.example << "/" << r.id;
    }
    const Bench michelsonBench = buildExample(4);
    EXPECT_TRUE(byId(michelsonBench, 4).cube);
    EXPECT_FALSE(byId(michelsonBench, 4).polarizing);
    EXPECT_TRUE(byId(buildExample(5), 2).polarizing);
    EXPECT_DOUBLE_EQ(byId(buildExample(5), 3).axisDeg, 45);
    EXPECT_DOUBLE_EQ(byId(buildExample(6), 6).axisDeg, 90);
    EXPECT_TRUE(byId(buildExample(1), 3).gratingReflective);
    EXPECT_FALSE(byId(buildExample(0), 3).gratingReflective);
}

TEST(Examples, CzernyTurnerMirrorsImageTheEntranceAtInfinity) {
    const Bench ct = buildExample(1);
    // For an oblique mirror in the bench plane the radius is 2 * distance / cos(incidence). The
    // entrance is hypot(360, 25) = 360.87 mm away and 9.0075 degrees off the mirror's axis, which
    // gives 721.73 / 0.98767 = 730.75.
    EXPECT_NEAR(byId(ct, 2).roc, 730.75, 0.01);
    // The same rule for the sensor, 360 mm away and 8.63 degrees off the axis: 720 / 0.98867 =
    // 728.25.
    EXPECT_NEAR(byId(ct, 4).roc, 728.25, 0.01);
}

TEST(Examples, ExampleLensReachesItsFocalLength) {
    struct Case {
        double f, diameter, thickness;
    };
    // These are the combinations of focal length, diameter and thickness that the example benches
    // use.
    for (const Case& c : {Case{20, 12.7, 3}, {25, 12.7, 3}, {100, 25.4, 4}, {150, 40, 6}}) {
        const Element lens = exampleLens(0, c.f, c.diameter, c.thickness);
        EXPECT_EQ(lens.type, Lens);
        EXPECT_DOUBLE_EQ(lens.size, c.diameter);
        // The tolerance grows with the focal length, 0.0001 mm for the 100 mm lens. The focal
        // length of glass changes with colour, so it is checked at the reference wavelength.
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
    // All three points coincide, so there is no direction to normalize. The radius must still come
    // out finite.
    const Element coincident = aimedMirror(5, 5, 5, 5, 5, 5);
    EXPECT_TRUE(std::isfinite(coincident.roc));
}

// The sine along the grating, v, grows by order * wavelength * line density. u then follows from
// the unit length: it keeps the sign of travel in transmission and flips it in reflection.
TEST(Examples, GratingDirectionFollowsTheGratingEquation) {
    struct Case {
        LocalDirection in;
        int order;
        bool reflective;
        bool propagates;
        double u, v;
    };
    // The factor 1e-6 turns nanometres into millimetres to match lines per millimetre, so s1 =
    // 0.33.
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
        // Checked before the early exit, so an order that should propagate but returns nothing
        // fails instead of being skipped.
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
    // At this angle the incoming beam makes 31.84 degrees with the grating normal and the outgoing
    // one 11.39 on the other side. Their sines differ by 0.5275 - 0.1975 = 0.33, which is 550 nm
    // times 600 lines/mm.
    EXPECT_NEAR(angle, -9.85, 0.01);
    // The bench takes its angle from the same search, so the two agree to rounding error and not
    // just to the 0.01 degrees above.
    EXPECT_DOUBLE_EQ(byId(buildExample(1), 3).angle, angle);

    // Another groove density needs another angle; one so dense that no
    // first order propagates leaves the grating square.
    EXPECT_GT(std::abs(searchGratingAngle(bx, by, tx, ty, 1200) - angle), 1.0);
    // Two sines differ by at most 2, but 550 nm at 4000 lines/mm needs 2.2. The search reports
    // this case as exactly 0.
    EXPECT_EQ(searchGratingAngle(bx, by, tx, ty, 4000), 0.0);
}

TEST(Examples, GratingSpectrometerTracesAndFocusesTheFirstOrder) {
    const Bench b = buildExample(0);
    const Evaluated ev = evaluate(b);
    // A change in the number of bins or rays of the source changes this product too.
    EXPECT_EQ(ev.result.sourceRays, 135);  // 9 wavelength bins x 15 rays

    // 550 nm of the first order lands at the sensor's centre.
    const DetectorReadout& sensor = ev.readouts.at(5);
    ASSERT_GT(sensor.rayCount, 0u);
    // Points into the sensor's list, so it is valid only while ev exists. 550 nm is the middle of
    // nine equal bins from 400 to 700, which is why a line at that wavelength can be expected.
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
            // The end point must lie within the dump's 30 mm height, and the slope must be under 2
            // percent. The first order at 550 nm rises by about 0.35 per millimetre and so cannot
            // pass for the undeviated beam.
            return std::abs(s.x2 - dump.x) < 3 && std::abs(s.y2 - dump.y) < 15 &&
                   std::abs(s.y1 - s.y2) < 0.02 * std::abs(s.x2 - s.x1);
        });
    EXPECT_TRUE(reachesDump);
}

// The factor four is the ratio of the focal lengths, 100 / 25.
TEST(Examples, BeamExpanderWidensTheLaserFourTimes) {
    const Bench b = buildExample(2);
    const Evaluated ev = evaluate(b);
    const std::vector<DetectorHit>& hits = ev.result.detectorHits.at(4);
    // All seven laser rays must arrive. A ray lost at a lens edge would narrow the measured beam
    // and spoil the ratio.
    ASSERT_EQ(hits.size(), 7u);
    const auto [lo, hi] = std::minmax_element(
        hits.begin(), hits.end(),
        [](const DetectorHit& a, const DetectorHit& c) { return a.pos < c.pos; });
    const double atProfiler = hi->pos - lo->pos;

    // The laser diverges by 1 mrad, so compare with the beam where it enters
    // the expander: the ends of the launch segments.
    const Element& laser = byId(b, 1);
    // The limits start the wrong way round, so the first launch segment replaces both.
    double yMin = 1e9, yMax = -1e9;
    for (const RaySegment& s : ev.result.segments) {
        // A segment that begins at the laser's own x is a launch segment; those further along the
        // path start elsewhere and are skipped.
        if (std::abs(s.x1 - laser.x) > 1e-9) continue;
        yMin = std::min(yMin, s.y2);
        yMax = std::max(yMax, s.y2);
    }
    // Diverging light must be wider at the first lens than at the laser. This also keeps the
    // divisor below away from zero.
    ASSERT_GT(yMax - yMin, laser.size);
    EXPECT_NEAR(atProfiler / (yMax - yMin), 4.0, 0.08);
    // Measured against the laser's own size, the divergence on the way to the lens is included, so
    // the tolerance is wider than above.
    EXPECT_NEAR(atProfiler / laser.size, 4.0, 0.15);
}

TEST(Examples, SimplePolarizationArmsCarryTheirStates) {
    const Bench b = buildExample(5);
    const Evaluated ev = evaluate(b);

    const DetectorReadout& p = ev.readouts.at(5);  // transmitted: in the bench plane
    ASSERT_TRUE(p.hasPolarization);
    EXPECT_GT(p.degreeOfPolarization, 0.99);
    // s1 near 1 is linear light at 0 degrees, as the transmitted arm of the polarizing cube should
    // show.
    EXPECT_GT(p.s1, 0.99);
    EXPECT_NEAR(p.ellipseAngle, 0, 1);

    const DetectorReadout& s = ev.readouts.at(4);  // after the analyzer at 45 deg
    ASSERT_TRUE(s.hasPolarization);
    EXPECT_GT(s.degreeOfPolarization, 0.99);
    // The analyzer imposes its own axis on what passes, so this arm reads 45 degrees and not the
    // 90 of the light reflected by the cube.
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
            // The list must exist even for a detector that no ray reached, so that callers can
            // look it up by id without a check.
            EXPECT_EQ(result.detectorHits.count(e.id), 1u);
            ASSERT_EQ(readouts.count(e.id), 1u);
            EXPECT_EQ(readouts.at(e.id).rayCount, result.detectorHits.at(e.id).size());
        }
        // Equal counts, together with the lookups above, prove that the entry 999 was removed.
        EXPECT_EQ(readouts.size(), detectors);
    }
}

// The signature is a text key: equal keys mean that an earlier trace can be used again, so
// whatever alters the result has to alter the text.
TEST(Examples, SignatureCoversTheSettingsThatChangeATrace) {
    const Bench b = buildExample(2);
    const TraceSettings base;
    const std::string s0 = traceSignature(b, base, true);
    // rfind with position 0 only tries the start of the string, which makes this a prefix test:
    // the layout text comes first and the settings follow it.
    EXPECT_EQ(s0.rfind(writeLayout(b), 0), 0u);
    // This pins the order, separators and number format of the settings. A changed default in
    // TraceSettings has to be carried over here.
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
    // A bench built afresh gives the same key, so the key depends on content and not on the object
    // it was made from.
    EXPECT_EQ(traceSignature(buildExample(2), base, true), s0);
}
