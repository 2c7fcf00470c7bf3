// The tracer core: the traced region, escape, the three limits, the power
// bookkeeping, determinism and the lazy launch of source rays.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tbb/info.h>
#include <algorithm>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "bench_fixture.h"
#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/ray.h"
#include "optics/sources.h"
#include "optics/spectrum.h"
#include "optics/trace.h"
#include "optics/trace_reference.h"

using namespace fixture;

namespace {

Element pointSource(double x, double y, double angle, int rays, double spread) {
    Element e = element(Source, x, y, angle);
    e.srcKind = 0;
    e.rays = rays;
    e.spreadDeg = spread;
    return e;
}

// Benches that between them use every element type and source kind.
Bench lensAndMirrors() {
    Bench b;
    add(b, pointSource(60, 200, 0, 21, 10));
    add(b, element(Lens, 160, 200, 0));
    Element m = element(Mirror, 320, 200, 180, 40);
    m.mShape = 1;
    m.roc = 300;
    add(b, m);
    Element thin = element(Lens, 260, 180, 0);
    thin.lModel = 1;
    add(b, thin);
    add(b, detector(250, 200, 0, 30));  // its back faces the returning light
    return b;
}

Bench gratingsAndSplitters() {
    Bench b;
    Element laser = probe(50, 200, 0, 633);
    laser.rays = 11;
    laser.size = 3;
    laser.divergence_mrad = 2;
    add(b, laser);
    add(b, element(BeamSplitter, 150, 200, 135));
    Element g = element(Grating, 150, 320, -90);
    g.gratingReflective = true;
    add(b, g);
    add(b, element(Grating, 300, 200, 0));
    Element cube = element(BeamSplitter, 400, 200, 45);
    cube.cube = true;
    cube.splitLoss = 0.2;
    add(b, cube);
    add(b, detector(500, 200, 180, 80));
    add(b, element(BeamBlock, 400, 80, 90, 60));
    return b;
}

Bench broadbandAndPolarization() {
    Bench b;
    Element sun = element(Source, 50, 200, 0, 4);
    sun.srcKind = 3;
    sun.specKind = 3;
    sun.rays = 7;
    add(b, sun);
    add(b, element(Dichroic, 150, 200, 135));
    add(b, element(Polarizer, 250, 200, 0));
    Element wp = element(WavePlate, 300, 200, 0);
    wp.axisDeg = 30;
    add(b, wp);
    Element pbs = element(BeamSplitter, 350, 200, 135);
    pbs.polarizing = true;
    add(b, pbs);
    add(b, detector(450, 200, 180));
    add(b, detector(150, 330, -90));
    Element lines = element(Source, 60, 100, 10, 2);
    lines.srcKind = 2;
    lines.specKind = 1;
    lines.lines = {450, 532, 650};
    lines.rays = 5;
    lines.polKind = 2;
    add(b, lines);
    return b;
}

Bench diffuseAndApertures() {
    Bench b;
    Element d = element(Source, 50, 200, 0, 10);
    d.srcKind = 1;
    d.rays = 30;
    d.spreadDeg = 60;
    d.specKind = 6;
    add(b, d);
    Element ap = element(Aperture, 120, 200, 0, 60);
    ap.opening = 8;
    add(b, ap);
    Element lens = element(Lens, 200, 200, 0, 40);
    lens.lModel = 1;
    add(b, lens);
    add(b, element(Mirror, 260, 200, 170, 50));
    add(b, element(BeamBlock, 200, 300, 0));
    add(b, detector(330, 200, 180, 40));
    return b;
}

// Facing mirrors, a mirror behind a lens and a total-reflection trap.
Bench trapsAndBacks() {
    Bench b;
    add(b, probe(100, 200, 5));
    add(b, element(Mirror, 200, 200, 180, 60));
    add(b, element(Mirror, 20, 200, 0, 60));
    Element slab = element(Lens, 150, 300, 90, 60);
    slab.lShape = 2;
    slab.r1 = 1e7;
    slab.thickness = 30;
    add(b, slab);
    add(b, probe(150, 300, 135));  // born in the glass
    return b;
}

struct NamedBench {
    const char* name;
    std::function<Bench()> build;
};

const NamedBench kBenches[] = {
    {"lensAndMirrors", lensAndMirrors},
    {"gratingsAndSplitters", gratingsAndSplitters},
    {"broadbandAndPolarization", broadbandAndPolarization},
    {"diffuseAndApertures", diffuseAndApertures},
    {"trapsAndBacks", trapsAndBacks},
};

// The excess of the 1e-7 bin floor: what the broadband shares add beyond 1.
double binFloorExcess(const Bench& b) {
    double excess = 0;
    for (const Element& e : b.elements) {
        if (e.type != Source || !isBroadband(e) || !(e.power_mW > 0)) continue;
        const SpectrumBins bins = sampleSpectrum(e, b);
        double sum = 0;
        for (double w : bins.binWeight) sum += w;
        excess += e.power_mW * std::max(0.0, sum - 1);
    }
    return excess;
}

void expectSameResult(const TraceResult& a, const TraceResult& b) {
    ASSERT_EQ(a.segments.size(), b.segments.size());
    if (!a.segments.empty()) {
        EXPECT_EQ(0, std::memcmp(a.segments.data(), b.segments.data(),
                                 a.segments.size() * sizeof(RaySegment)));
    }
    ASSERT_EQ(a.detectorHits.size(), b.detectorHits.size());
    for (const auto& [id, hits] : a.detectorHits) {
        const auto& other = b.detectorHits.at(id);
        ASSERT_EQ(hits.size(), other.size()) << id;
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].pos, other[i].pos);
            EXPECT_EQ(hits[i].power, other[i].power);
            EXPECT_EQ(hits[i].rayHash, other[i].rayHash);
            EXPECT_EQ(hits[i].pathHash, other[i].pathHash);
            EXPECT_EQ(hits[i].rayIndex, other[i].rayIndex);
            EXPECT_EQ(hits[i].sampleIndex, other[i].sampleIndex);
            EXPECT_EQ(hits[i].opticalPath, other[i].opticalPath);
            EXPECT_EQ(hits[i].jones.m01, other[i].jones.m01);
        }
    }
    EXPECT_EQ(a.emitted, b.emitted);
    EXPECT_EQ(a.onDetectors, b.onDetectors);
    EXPECT_EQ(a.absorbed, b.absorbed);
    EXPECT_EQ(a.leftBench, b.leftBench);
    EXPECT_EQ(a.sourceRays, b.sourceRays);
    EXPECT_EQ(a.limitReached, b.limitReached);
}

}  // namespace

TEST(Trace, PowerIsConservedOnEveryBench) {
    for (const NamedBench& nb : kBenches) {
        SCOPED_TRACE(nb.name);
        const Bench b = nb.build();
        const TraceResult r = trace(b);
        ASSERT_FALSE(r.limitReached);
        EXPECT_GT(r.segments.size(), 3u);
        EXPECT_GT(r.emitted, 0);
        const double sum = r.onDetectors + r.absorbed + r.leftBench;
        EXPECT_GE(sum, r.emitted - 1e-12 * r.emitted);
        EXPECT_LE(sum, r.emitted + binFloorExcess(b) + 1e-12 * r.emitted);
    }
}

TEST(Trace, RepeatsBitForBit) {
    for (const NamedBench& nb : kBenches) {
        SCOPED_TRACE(nb.name);
        const Bench b = nb.build();
        expectSameResult(trace(b), trace(b));
    }
}

TEST(Trace, EmptyAndPowerlessBenches) {
    Bench empty;
    TraceResult r = trace(empty);
    EXPECT_TRUE(r.segments.empty());
    EXPECT_TRUE(r.detectorHits.empty());
    EXPECT_EQ(r.emitted, 0);

    Bench dark;
    Element off = probe(100, 100, 0);
    off.power_mW = 0;
    add(dark, off);
    const int32_t det = add(dark, detector(200, 100, 180));
    r = trace(dark);
    EXPECT_TRUE(r.segments.empty());
    EXPECT_EQ(r.emitted, 0);
    EXPECT_EQ(r.sourceRays, 0);
    ASSERT_EQ(r.detectorHits.count(det), 1u);  // an entry, though empty
    EXPECT_TRUE(r.detectorHits.at(det).empty());
}

TEST(Trace, EscapingRayEndsOnTheRegionBorder) {
    struct Case {
        Element source;
        double endX, endY;
    };
    // A 24 x 18 in board is 609.6 x 457.2 mm; the region reaches 150 mm
    // beyond it, or 60 mm beyond an element centre that lies farther out.
    const Case cases[] = {
        {probe(100, 200, 0), 609.6 + 150, 200},
        {probe(100, 200, 90), 100, 457.2 + 150},
        {probe(100, 200, 180), -150, 200},
        {probe(900, 200, 0), 960, 200},
    };
    for (const Case& c : cases) {
        Bench b;
        add(b, c.source);
        const TraceResult r = trace(b);
        ASSERT_EQ(r.segments.size(), 1u);
        EXPECT_NEAR(r.segments[0].x2, c.endX, 1e-9);
        EXPECT_NEAR(r.segments[0].y2, c.endY, 1e-9);
        EXPECT_NEAR(r.leftBench, 1, 1e-12);
        EXPECT_FALSE(r.limitReached);
    }
}

TEST(Trace, RayOutsideTheRegionPointingAwayLeavesNoSegment) {
    Bench b;
    Element wide = element(Source, 300, 200, 90, 500);
    wide.srcKind = 3;
    wide.rays = 2;  // rays at v = -250 and +250, i.e. x = 550 and 50
    wide.divergence_mrad = 0;
    add(b, wide);
    b.boardWidth = 1;  // region x from -150 to 360
    const TraceResult r = trace(b);
    ASSERT_EQ(r.segments.size(), 1u);
    EXPECT_NEAR(r.segments[0].x1, 50, 1e-9);
    EXPECT_NEAR(r.leftBench, 1, 1e-12);
}

TEST(Trace, RayStartingOnASurfaceDoesNotMeetItAgain) {
    // The probe sits exactly on the mirror's plane, pointing along its face
    // away from it... and the mirror's reflected child starts on it too.
    Bench b;
    add(b, probe(100, 200, 0));
    add(b, element(Mirror, 200, 200, 180));
    add(b, element(Mirror, 30, 200, 0));
    const TraceResult r = trace(b, TraceSettings{3, 0.001, 400000, 150});
    // Launch, then three bounces that each reach the other mirror: the
    // children never re-hit the surface they start on.
    ASSERT_EQ(r.segments.size(), 4u);
    EXPECT_NEAR(r.segments[1].x1, 200, 1e-9);
    EXPECT_NEAR(r.segments[1].x2, 30, 1e-9);
}

TEST(PathIdentity, HashesFollowTheirFormulas) {
    // Values worked out by hand from the formulas (64-bit wrap-around, ids
    // and tags sign-extended): any change would regroup coherent light.
    struct Case {
        uint64_t h;
        int32_t id, tag;
        uint64_t expected;
    };
    for (const Case c : {Case{0, 1, 0, 0xa74828748ce71035ull},
                         Case{0x0123456789ABCDEFull, 7, -2, 0x8fb0c1d9458590f1ull},
                         Case{0xFFFFFFFFFFFFFFFFull, -1, 3, 0x5ce49319c8168960ull}}) {
        EXPECT_EQ(hashStep(c.h, c.id, c.tag), c.expected) << c.id;
    }
    EXPECT_EQ(launchRayHash(3, 5), 0x96b279e16ee17018ull);
    EXPECT_EQ(launchRayHash(-4, 0), 0xc322cc7e3e957961ull);
    EXPECT_EQ(launchPathHash(3, 1), 0xf8de670787c6004full);
    EXPECT_EQ(launchPathHash(-4, 2), 0xe70c2cdf44a4e9c5ull);
}

TEST(Limits, MaxInteractionsEndsATrapBetweenFacingMirrors) {
    Bench b;
    add(b, probe(100, 200, 0));
    Element right = element(Mirror, 200, 200, 180);
    right.reflectivity = 1;
    Element left = element(Mirror, 30, 200, 0);
    left.reflectivity = 1;
    add(b, right);
    add(b, left);
    const TraceResult r = trace(b);
    // 41 segments: the launch ray and the children that met 1 to 40
    // surfaces; the child that has met 41 is dropped with all its power.
    EXPECT_EQ(r.segments.size(), 41u);
    EXPECT_NEAR(r.absorbed, 1, 1e-12);
    EXPECT_EQ(r.leftBench, 0);
    EXPECT_FALSE(r.limitReached);
}

TEST(Limits, DropFractionAtSplitters) {
    // Halves survive a share of 0.5 (not below it); quarters do not.
    Bench b;
    add(b, probe(100, 200, 0));
    add(b, element(BeamSplitter, 200, 200, 135));
    TraceSettings half;
    half.dropFraction = 0.5;
    TraceResult r = trace(b, half);
    EXPECT_NEAR(r.leftBench, 1, 1e-12);
    EXPECT_EQ(r.segments.size(), 3u);

    add(b, element(BeamSplitter, 300, 200, 135));
    add(b, element(BeamSplitter, 200, 300, 135));
    r = trace(b, half);
    EXPECT_EQ(r.segments.size(), 3u);  // the quarters go no further
    EXPECT_EQ(r.leftBench, 0);
    EXPECT_NEAR(r.absorbed, 1, 1e-12);
}

TEST(Limits, SegmentLimitStopsTheTrace) {
    TraceSettings one;
    one.segmentLimit = 1;
    Bench fan;
    add(fan, pointSource(100, 200, 0, 5, 10));
    TraceResult r = trace(fan, one);
    EXPECT_EQ(r.segments.size(), 1u);
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(r.sourceRays, 5);
    EXPECT_NEAR(r.emitted, 1, 1e-12);
    EXPECT_NEAR(r.leftBench, 0.2, 1e-12);  // the waiting rays are in no sum
    // The last launch ray is traced first.
    EXPECT_NEAR(segmentAngle(r.segments[0]), 5, 1e-9);

    Bench single;
    add(single, probe(100, 200, 0));
    r = trace(single, one);
    EXPECT_EQ(r.segments.size(), 1u);
    EXPECT_FALSE(r.limitReached);
}

TEST(Limits, SegmentLimitHoldsInsideAnIdealLens) {
    // The ideal lens draws its own segment between the nodal planes; the
    // limit counts it too.
    Bench b;
    add(b, probe(100, 200, 0));
    Element lens = element(Lens, 200, 200, 0);
    lens.lModel = 1;
    add(b, lens);
    for (int32_t limit : {1, 2, 3}) {
        TraceSettings s;
        s.segmentLimit = limit;
        const TraceResult r = trace(b, s);
        EXPECT_EQ(r.segments.size(), static_cast<size_t>(limit)) << limit;
        EXPECT_EQ(r.limitReached, limit < 3) << limit;
    }
}

TEST(LazyLaunch, MatchesPushingEveryLaunchRayFirst) {
    for (const NamedBench& nb : kBenches) {
        SCOPED_TRACE(nb.name);
        const Bench b = nb.build();
        const size_t full = trace(b).segments.size();
        for (int32_t limit : {0, 1, 7, 40, static_cast<int32_t>(full) - 1,
                              static_cast<int32_t>(full), 400000}) {
            SCOPED_TRACE(limit);
            TraceSettings s;
            s.segmentLimit = limit;
            expectSameResult(trace(b, s), traceEagerLaunch(b, s));
        }
    }
}

TEST(LazyLaunch, HugeLaunchFinishesWithBoundedMemory) {
    // A hand-edited file with a million spectral lines at 2001 rays each
    // asks for two billion launch rays (hundreds of GB if pushed at once).
    Bench b;
    Element src = pointSource(300, 200, 0, 2001, 360);
    src.specKind = 1;
    src.lines.assign(1000000, 532.0);
    for (size_t i = 0; i < src.lines.size(); ++i) src.lines[i] = 400 + (i % 3000) * 0.1;
    add(b, src);
    add(b, element(Mirror, 400, 200, 180));

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address limits do not mix with the sanitizer's shadow memory";
#endif
    // Run in a child whose address space is capped at its present size plus
    // 512 MB: an unbounded launch dies there instead of taking the machine.
    // Each thread of the parallel trace reserves address space it hardly
    // uses (its stack, and its own malloc arena of up to 64 MB), so the cap
    // also allows 96 MB a thread; capped without it, a machine with many
    // cores failed to start the threads.
    const rlim_t perThread = 96ull << 20;
    const rlim_t threads = static_cast<rlim_t>(std::max(1, tbb::info::default_concurrency()));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t cap =
            static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (512ull << 20) + threads * perThread;
        rlimit lim{cap, cap};
        setrlimit(RLIMIT_AS, &lim);
        const TraceResult r = trace(b);
        const bool ok = r.limitReached && r.segments.size() == 400000 &&
                        r.sourceRays == 2001000000 && std::abs(r.emitted - 1) < 1e-12;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the trace died (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LazyLaunch, SourceRayCountSaturatesInsteadOfOverflowing) {
    Bench b;
    Element src = pointSource(300, 200, 0, 2001, 360);
    src.specKind = 1;
    src.lines.assign(1100000, 532.0);  // 2.2e9 rays: beyond int32
    add(b, src);
    TraceSettings s;
    s.segmentLimit = 10;
    const TraceResult r = trace(b, s);
    EXPECT_EQ(r.sourceRays, 2147483647);
    EXPECT_TRUE(r.limitReached);
}

TEST(TraceControl, CountsFinishedLaunchRaysAndStopsWhenCancelled) {
    Bench b;
    add(b, pointSource(300, 200, 0, 400, 360));
    for (int i = 0; i < 12; ++i) add(b, element(Mirror, 200 + 20 * i, 300, -90, 15));
    // One thread, and four with the work handed over at once.
    const ParallelTuning early{.handOver = 1, .chunkLaunches = 7};
    for (const int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        TraceSettings s;
        s.threads = threads;
        std::atomic<int64_t> done{-1};
        std::atomic<bool> cancel{false};
        const TraceResult full =
            traceTuned(b, s, early, {.launchesDone = &done, .cancel = &cancel});
        EXPECT_EQ(done.load(), full.sourceRays);
        expectSameResult(full, trace(b, s));

        cancel = true;
        const TraceResult stopped =
            traceTuned(b, s, early, {.launchesDone = &done, .cancel = &cancel});
        EXPECT_TRUE(stopped.segments.empty());
        EXPECT_EQ(done.load(), 0);
    }
}

TEST(TraceControl, SpectrumCacheKeepsEveryFigure) {
    // The sunlight source's bins come from the cache on the second trace,
    // and are sampled afresh once a dichroic edge moves.
    Bench b = broadbandAndPolarization();
    SpectrumCache cache;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 2) b.elements[1].bands = {{430, 610}};
        expectSameResult(trace(b, {}, {.spectra = &cache}), trace(b));
    }
}
