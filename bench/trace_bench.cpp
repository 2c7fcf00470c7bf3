// Cost of tracing: benches that run into their segment limit (a ring of
// elements round a fan of rays, the same boxed in by mirrors, a crowd of
// random elements), on one thread and on every core, and every built-in
// example traced again and again as after every edit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "examples/examples.h"
#include "model/element.h"
#include "model/units.h"
#include "optics/spectrum.h"
#include "optics/trace.h"

namespace {

Element placed(ElementType type, double x, double y, double angle, double size = kMmPerInch) {
    Element e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.angle = angle;
    e.size = size;
    return e;
}

// About thirty lenses, mirrors, splitters and gratings on a ring round
// (305, 229), facing the centre, tilted a little so the light wanders round.
void addRing(Bench& b) {
    const int count = 30;
    for (int i = 0; i < count; ++i) {
        const double phi = 2 * kPi * (i + 0.5) / count;
        const double radius = i % 2 ? 120 : 190;
        const double x = 305 + radius * std::cos(phi);
        const double y = 229 + radius * 0.9 * std::sin(phi);
        const double facing = std::atan2(229 - y, 305 - x) * 180 / kPi + 17 * (i % 5) - 30;
        Element e;
        switch (i % 6) {
            case 0:
                e = placed(Lens, x, y, facing, 40);
                break;
            case 1:
                e = placed(Mirror, x, y, facing, 50);
                e.mShape = i % 4 == 1 ? MirrorSpherical : MirrorFlat;
                e.reflectivity = 0.99;
                break;
            case 2:
                e = placed(BeamSplitter, x, y, facing + 45, 40);
                break;
            case 3:
                e = placed(Grating, x, y, facing, 40);
                e.gratingReflective = i % 4 == 3;
                break;
            case 4:
                e = placed(Mirror, x, y, facing, 60);
                e.mShape = MirrorParabolic;
                e.roc = 300;
                break;
            default:
                e = placed(Lens, x, y, facing, 30);
                e.lShape = LensBiconcave;
                break;
        }
        addElement(b, e);
    }
}

Element fanSource(int32_t rays) {
    Element src = placed(Source, 305, 229, 0);
    src.srcKind = SourcePoint;
    src.rays = rays;
    src.spreadDeg = 360;
    return src;
}

// A point source of 2001 rays at nine wavelengths in the middle of the
// ring: enough branching to reach the default limit of 400 000 segments.
Bench stressBench() {
    Bench b;
    Element src = fanSource(2001);
    src.specKind = SpectrumLines;
    src.lines = {420, 460, 500, 540, 580, 620, 660, 700, 740};
    addElement(b, src);
    addRing(b);
    return b;
}

// A fan of 2000 rays at one wavelength in the middle of the ring, boxed in
// by four flat mirrors facing inwards whose ends overlap.
Bench boxedFanBench() {
    Bench b;
    addElement(b, fanSource(2000));
    addRing(b);
    const double half = 230;
    const double sides[4][3] = {
        {305 + half, 229, 180}, {305 - half, 229, 0}, {305, 229 + half, -90}, {305, 229 - half, 90}};
    for (const auto& s : sides) addElement(b, placed(Mirror, s[0], s[1], s[2], 2 * half + 20));
    return b;
}

TraceSettings boxedFanSettings(int32_t threads) {
    TraceSettings s;
    s.maxInteractions = 200;
    s.segmentLimit = 200000;
    s.threads = threads;
    return s;
}

// Deterministic uniform numbers in [lo, hi).
struct Lcg {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    double next(double lo, double hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
    }
    int32_t pick(int32_t n) { return std::min(n - 1, static_cast<int32_t>(next(0, n))); }
};

// 2000 elements of every kind, sizes, angles and places drawn at random
// over the board, round a point source of 2001 rays at nine wavelengths.
Bench crowdBench() {
    Bench b;
    Element src = fanSource(2001);
    src.specKind = SpectrumLines;
    src.lines = {420, 460, 500, 540, 580, 620, 660, 700, 740};
    addElement(b, src);
    Lcg rng;
    for (int i = 0; i < 2000; ++i) {
        const ElementType type = static_cast<ElementType>(1 + rng.pick(10));
        Element e = placed(type, rng.next(0, 610), rng.next(0, 457), rng.next(-180, 180),
                           rng.next(3, 40));
        e.mShape = rng.pick(5);
        e.concave = rng.pick(2) == 0;
        e.roc = rng.next(40, 400);
        e.lShape = rng.pick(5);
        e.lModel = rng.pick(2);
        e.r1 = rng.next(30, 300);
        e.r2 = rng.next(30, 300);
        e.gratingReflective = rng.pick(2) == 0;
        e.linesPerMm = rng.next(100, 1200);
        e.polarizing = rng.pick(3) == 0;
        e.cube = rng.pick(2) == 0;
        e.opening = e.size * rng.next(0, 0.8);
        e.axisDeg = rng.next(0, 180);
        addElement(b, e);
    }
    return b;
}

// Traces the bench once per iteration and reports the counters.
TraceResult runTraces(benchmark::State& state, const Bench& bench,
                      const TraceSettings& settings = {}, const TraceControl& control = {}) {
    TraceResult r;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r = trace(bench, settings, control);
        benchmark::DoNotOptimize(r.segments.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double segments = static_cast<double>(r.segments.size());
    state.counters["segments"] = segments;
    state.counters["elements"] = static_cast<double>(bench.elements.size());
    state.counters["limit_reached"] = r.limitReached ? 1 : 0;
    const double total = segments * static_cast<double>(state.iterations());
    state.counters["ns_per_segment"] = total > 0 ? seconds * 1e9 / total : 0;
    return r;
}

TraceSettings withThreads(int32_t threads) {
    TraceSettings s;
    s.threads = threads;
    return s;
}

// Argument: the thread count, 1 or 0 for every core.
void traceStress(benchmark::State& state) {
    runTraces(state, stressBench(), withThreads(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(traceStress)->Name("trace/stress")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(traceStress)->Name("trace/stress/all-cores")->Arg(0)->Unit(benchmark::kMillisecond);

void traceBoxedFan(benchmark::State& state) {
    runTraces(state, boxedFanBench(), boxedFanSettings(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(traceBoxedFan)->Name("trace/boxed-fan")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(traceBoxedFan)->Name("trace/boxed-fan/all-cores")->Arg(0)->Unit(benchmark::kMillisecond);

void traceCrowd(benchmark::State& state) {
    runTraces(state, crowdBench(), withThreads(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(traceCrowd)->Name("trace/crowd")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(traceCrowd)->Name("trace/crowd/all-cores")->Arg(0)->Unit(benchmark::kMillisecond);

// With a spectrum cache kept from trace to trace, as a caller that traces
// again after every edit keeps it: the broadband sources are sampled once.
void traceExample(benchmark::State& state) {
    SpectrumCache spectra;
    runTraces(state, buildExample(static_cast<int>(state.range(0))), {}, {.spectra = &spectra});
}
BENCHMARK(traceExample)
    ->Name("trace/example")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
