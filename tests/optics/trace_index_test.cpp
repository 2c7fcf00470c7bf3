// The spatial index and the parallel trace change only how fast a trace
// gets there: on random benches of every element kind, size, angle and
// place, under every limit, they give the plain linear one-thread trace
// bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "bench_fixture.h"
#include "model/units.h"
#include "optics/trace.h"
#include "optics/trace_reference.h"

using namespace fixture;

namespace {

struct Lcg {
    uint64_t s;
    double next(double lo, double hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
    }
    int32_t pick(int32_t n) { return std::min(n - 1, static_cast<int32_t>(next(0, n))); }
    bool chance(double p) { return next(0, 1) < p; }
};

// Sizes from the smallest an element can have to the largest, most of them
// ordinary.
double randomSize(Lcg& g) {
    if (g.chance(0.08)) return 0.1;
    if (g.chance(0.05)) return 500;
    return g.next(2, 80);
}

Element randomSource(Lcg& g, double w, double d) {
    Element e = element(Source, g.next(-20, w + 20), g.next(-20, d + 20), g.next(-180, 180),
                        g.next(0.5, 40));
    e.srcKind = g.pick(4);
    e.specKind = g.pick(7);
    e.lines = {450, 532, 633};
    e.bbSamples = 2 + g.pick(6);
    e.rays = 1 + g.pick(g.chance(0.3) ? 120 : 25);
    e.spreadDeg = g.chance(0.2) ? 360 : g.next(0, 90);
    e.divergence_mrad = g.next(0, 5);
    e.polKind = g.pick(4);
    e.polAngle = g.next(0, 180);
    e.power_mW = g.chance(0.05) ? 0 : g.next(0.1, 5);
    return e;
}

Element randomElement(Lcg& g, double w, double d) {
    const ElementType type = static_cast<ElementType>(1 + g.pick(10));
    Element e = element(type, g.next(-30, w + 30), g.next(-30, d + 30), g.next(-180, 180),
                        randomSize(g));
    e.mShape = g.pick(5);
    e.concave = g.chance(0.5);
    e.roc = g.next(e.size * 0.3, 800);
    e.conic = g.next(-5, 2);
    e.reflectivity = g.next(0.5, 1);
    e.lShape = g.pick(5);
    e.lModel = g.pick(2);
    e.r1 = g.next(e.size * 0.3, 400);
    e.r2 = g.next(e.size * 0.3, 400);
    e.thickness = g.next(0.5, 30);
    e.material = g.pick(8);
    e.manualNodal = g.chance(0.2);
    e.nodal1 = g.next(-5, 5);
    e.nodal2 = g.next(-5, 5);
    e.anchor = g.pick(3);
    e.gratingReflective = g.chance(0.5);
    e.linesPerMm = g.next(50, 1800);
    e.maxOrder = 1 + g.pick(3);
    e.splitR = g.next(0, 1);
    e.polarizing = g.chance(0.3);
    e.cube = g.chance(0.3);
    e.bands = {{g.next(400, 500), g.next(500, 700)}};
    e.opening = e.size * g.next(0, 1);
    e.axisDeg = g.next(0, 180);
    e.retardWaves = g.next(0, 1);
    return e;
}

struct RandomBench {
    Bench bench;
    TraceSettings settings;
};

// A bench of a few dozen random elements, with coincident and touching
// pairs mixed in, and settings that reach every limit, the segment limit
// most often somewhere inside a launch ray's tree.
RandomBench randomBench(uint64_t seed) {
    Lcg g{seed * 0x9E3779B97F4A7C15ull + 1};
    RandomBench rb;
    Bench& b = rb.bench;
    b.boardWidth = 4 + g.pick(30);
    b.boardDepth = 4 + g.pick(20);
    const double w = b.boardWidth * kMmPerInch, d = b.boardDepth * kMmPerInch;
    const int sources = 1 + g.pick(3);
    for (int i = 0; i < sources; ++i) addElement(b, randomSource(g, w, d));
    const int count = g.pick(g.chance(0.2) ? 150 : 50);
    for (int i = 0; i < count; ++i) {
        Element e = randomElement(g, w, d);
        addElement(b, e);
        if (g.chance(0.1)) {
            // The same element again at the same place, perhaps larger:
            // equal distances.
            if (g.chance(0.5)) e.size = randomSize(g);
            addElement(b, e);
        } else if (g.chance(0.1)) {
            // A plane of the same kind touching it end to end.
            Element next = e;
            const double a = e.angle * kDegToRad;
            next.x = e.x - std::sin(a) * e.size;
            next.y = e.y + std::cos(a) * e.size;
            addElement(b, next);
        }
    }
    TraceSettings& s = rb.settings;
    s.maxInteractions = 2 + g.pick(g.chance(0.5) ? 200 : 30);
    s.dropFraction = g.chance(0.5) ? 0.001 : g.next(0.00001, 0.2);
    s.beyondBoard = g.next(0, 300);
    s.segmentLimit = g.chance(0.3) ? 400000 : 1 + g.pick(g.chance(0.5) ? 300 : 6000);
    return rb;
}

bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool sameHit(const DetectorHit& a, const DetectorHit& b) {
    return sameBits(&a.pos, &b.pos, sizeof a.pos) &&
           sameBits(&a.wavelength, &b.wavelength, sizeof a.wavelength) &&
           sameBits(&a.power, &b.power, sizeof a.power) && a.sourceId == b.sourceId &&
           a.sampleIndex == b.sampleIndex && a.rayHash == b.rayHash &&
           sameBits(&a.powerPerWeight, &b.powerPerWeight, sizeof a.powerPerWeight) &&
           a.pathHash == b.pathHash && a.rayIndex == b.rayIndex && a.subBeam == b.subBeam &&
           sameBits(&a.opticalPath, &b.opticalPath, sizeof a.opticalPath) &&
           sameBits(&a.pathSlope, &b.pathSlope, sizeof a.pathSlope) &&
           sameBits(&a.jones, &b.jones, sizeof a.jones);
}

// Every figure, bit for bit (a sum that came out in another order differs
// in its last bits).
::testing::AssertionResult identical(const TraceResult& a, const TraceResult& b) {
    if (a.segments.size() != b.segments.size())
        return ::testing::AssertionFailure() << "segments " << a.segments.size() << " vs "
                                             << b.segments.size();
    for (size_t i = 0; i < a.segments.size(); ++i) {
        const RaySegment &s = a.segments[i], &t = b.segments[i];
        if (!sameBits(&s.x1, &t.x1, 4 * sizeof(double)) || s.wavelength != t.wavelength ||
            s.brightness != t.brightness)
            return ::testing::AssertionFailure() << "segment " << i;
    }
    if (a.detectorHits.size() != b.detectorHits.size())
        return ::testing::AssertionFailure() << "detector lists";
    for (const auto& [id, hits] : a.detectorHits) {
        const auto it = b.detectorHits.find(id);
        if (it == b.detectorHits.end() || it->second.size() != hits.size())
            return ::testing::AssertionFailure() << "hits of detector " << id;
        for (size_t i = 0; i < hits.size(); ++i)
            if (!sameHit(hits[i], it->second[i]))
                return ::testing::AssertionFailure() << "hit " << i << " of detector " << id;
    }
    const double sa[4] = {a.emitted, a.onDetectors, a.absorbed, a.leftBench};
    const double sb[4] = {b.emitted, b.onDetectors, b.absorbed, b.leftBench};
    if (!sameBits(sa, sb, sizeof sa)) return ::testing::AssertionFailure() << "sums";
    if (a.sourceRays != b.sourceRays || a.limitReached != b.limitReached)
        return ::testing::AssertionFailure() << "source rays or limit flag";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TraceIndex, RandomBenchesMatchTheLinearScanOnEveryThreadCount) {
    // The parallel trace handed over early and in small chunks, so that
    // these small benches take its merge, its retrace at the limit and its
    // retrace of a tree that outgrew its record.
    const ParallelTuning eager{.handOver = 1, .chunkLaunches = 3, .recordCap = 40};
    int limitedMidTree = 0;
    for (uint64_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomBench rb = randomBench(seed);
        const TraceResult reference = traceLinear(rb.bench, rb.settings);
        if (reference.limitReached) ++limitedMidTree;

        TraceSettings one = rb.settings;
        one.threads = 1;
        ASSERT_TRUE(identical(reference, trace(rb.bench, one)));
        TraceSettings four = rb.settings;
        four.threads = 4;
        ASSERT_TRUE(identical(reference, traceTuned(rb.bench, four, eager)));
        ASSERT_TRUE(identical(reference, trace(rb.bench, four)));
    }
    EXPECT_GT(limitedMidTree, 50);  // the limit cut many traces short
}

TEST(TraceIndex, EqualDistancesGoToTheEarlierElement) {
    // Two mirrors at one place, then two splitters at one place in the
    // reflected beam: the linear scan gives the ray to the first in the
    // bench; so must the index, whose walk visits them in another order.
    // Enough filler elements that the index is a real tree.
    for (const bool reversed : {false, true}) {
        Bench b;
        add(b, probe(50, 200, 0));
        for (int i = 0; i < 40; ++i) add(b, element(BeamBlock, 20 + 14 * i, 20, 90, 10));
        // The second larger, so that a search by reach would try it first.
        Element first = element(Mirror, 300, 200, 135, 20);
        first.reflectivity = 0.5;
        Element second = first;
        second.reflectivity = 0.9;
        second.size = 60;
        if (reversed) std::swap(first, second);
        add(b, first);
        add(b, second);
        Element splitter = element(BeamSplitter, 300, 320, 45, 20);
        splitter.splitR = 0.3;
        add(b, splitter);
        splitter.splitR = 0.8;
        splitter.size = 60;
        add(b, splitter);
        const TraceResult linear = traceLinear(b);
        EXPECT_TRUE(identical(linear, trace(b)));
        // The first mirror and then the first splitter took the ray.
        ASSERT_EQ(linear.segments.size(), 4u);
        EXPECT_NEAR(linear.leftBench, first.reflectivity, 1e-12);
    }
}

TEST(TraceIndex, IdealLensPlanesAtEveryWavelength) {
    // A nearly afocal ideal meniscus puts its principal planes far outside
    // the glass and moves them by millimetres with the wavelength. Fans of
    // many lines from all round meet the planes near their ends, where a
    // bound taken at too few wavelengths would lose them; with more lines
    // than the index lists, the lens is tried on every search.
    for (const int lines : {12, 200}) {
        for (uint64_t seed = 0; seed < 12; ++seed) {
            SCOPED_TRACE("lines " + std::to_string(lines) + " seed " + std::to_string(seed));
            Lcg g{seed + 77};
            Bench b;
            Element lens = element(Lens, 300, 220, g.next(-180, 180), 60);
            lens.lModel = LensIdeal;
            lens.lShape = LensMeniscus;
            lens.r1 = 50;
            lens.r2 = 50;
            lens.thickness = 30;
            lens.material = 8;  // custom glass, strongly dispersive
            lens.vd = 20;
            for (int i = 0; i < 3; ++i) {
                Element fan = element(Source, 300 + g.next(-200, 200), 220 + g.next(-200, 200), 0);
                fan.srcKind = SourcePoint;
                fan.spreadDeg = 360;
                fan.rays = 90;
                fan.specKind = SpectrumLines;
                for (int k = 0; k < lines; ++k) fan.lines.push_back(400 + 300.0 * k / lines);
                add(b, fan);
            }
            add(b, lens);
            for (int i = 0; i < 60; ++i)
                add(b, element(static_cast<ElementType>(1 + g.pick(10)), g.next(0, 600),
                               g.next(0, 450), g.next(-180, 180), g.next(2, 30)));
            TraceSettings s;
            s.segmentLimit = 6000;
            EXPECT_TRUE(identical(traceLinear(b, s), trace(b, s)));
        }
    }
}

TEST(TraceIndex, LargeFanInAMirrorBoxMatchesOnEveryThreadCount) {
    // A fan bouncing round a box of mirrors, split on the way, with a
    // detector: hundreds of chunks, more than the slots they take turns
    // in, so that a slot reused before its segments were copied out, or a
    // copy to the wrong place, shows in the segments themselves.
    Bench b;
    Element fan = element(Source, 300, 200, 0, 2);
    fan.srcKind = SourcePoint;
    fan.rays = 1500;
    fan.spreadDeg = 360;
    add(b, fan);
    add(b, element(Mirror, 520, 200, 180, 460));
    add(b, element(Mirror, 80, 200, 0, 460));
    add(b, element(Mirror, 300, 420, -90, 460));
    add(b, element(Mirror, 300, -20, 90, 460));
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * kPi * i / 12;
        add(b, element(i % 3 ? BeamSplitter : Grating, 300 + 130 * std::cos(a),
                       200 + 130 * std::sin(a), i * 37.0, 40));
    }
    add(b, detector(300, 330, -90, 80));
    for (const int32_t limit : {60000, 400000}) {
        TraceSettings s;
        s.maxInteractions = 200;
        s.segmentLimit = limit;
        const TraceResult reference = traceLinear(b, s);
        ASSERT_GT(reference.segments.size(), 50000u);
        for (const int32_t threads : {2, 7}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " threads " + std::to_string(threads));
            s.threads = threads;
            EXPECT_TRUE(identical(reference, trace(b, s)));
            // Records too small for many a launch ray's tree.
            EXPECT_TRUE(identical(reference, traceTuned(b, s, {.recordCap = 200})));
        }
    }
}
