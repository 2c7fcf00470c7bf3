// Cost of tracing: a stress bench that runs into the default segment limit,
// and every built-in example. ns_per_element_test is the trace time divided
// by segments x elements, the number of surface tests of the linear scan.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "examples/examples.h"
#include "model/element.h"
#include "model/units.h"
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

// A point source of 2001 rays at nine wavelengths in the middle of a ring of
// about thirty lenses, mirrors, splitters and gratings: enough branching to
// reach the default limit of 400 000 segments.
Bench stressBench() {
    Bench b;
    Element src = placed(Source, 305, 229, 0);
    src.srcKind = SourcePoint;
    src.rays = 2001;
    src.spreadDeg = 360;
    src.specKind = SpectrumLines;
    src.lines = {420, 460, 500, 540, 580, 620, 660, 700, 740};
    addElement(b, src);

    const int count = 30;
    for (int i = 0; i < count; ++i) {
        const double phi = 2 * kPi * (i + 0.5) / count;
        const double radius = i % 2 ? 120 : 190;
        const double x = 305 + radius * std::cos(phi);
        const double y = 229 + radius * 0.9 * std::sin(phi);
        // Face the centre, tilted a little so the light wanders round.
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
    return b;
}

// Traces the bench once per iteration and reports the counters.
TraceResult runTraces(benchmark::State& state, const Bench& bench) {
    TraceResult r;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        r = trace(bench);
        benchmark::DoNotOptimize(r.segments.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double segments = static_cast<double>(r.segments.size());
    const double elements = static_cast<double>(bench.elements.size());
    state.counters["segments"] = segments;
    state.counters["elements"] = elements;
    const double tests = segments * elements * static_cast<double>(state.iterations());
    state.counters["ns_per_element_test"] = tests > 0 ? seconds * 1e9 / tests : 0;
    return r;
}

void traceStress(benchmark::State& state) {
    const Bench bench = stressBench();
    const TraceResult r = runTraces(state, bench);
    state.counters["limit_reached"] = r.limitReached ? 1 : 0;
}
BENCHMARK(traceStress)->Name("trace/stress")->Unit(benchmark::kMillisecond);

void traceExample(benchmark::State& state) {
    runTraces(state, buildExample(static_cast<int>(state.range(0))));
}
BENCHMARK(traceExample)
    ->Name("trace/example")
    ->DenseRange(0, 6)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
