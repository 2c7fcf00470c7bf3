// Cost of the frame driver's work after an edit: serializing the bench into
// its change signature, comparing it with the last one, tracing and
// computing every detector readout. Each iteration nudges the first element
// by a micrometre, as a drag does, so every frame traces again.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "detectors/bench_evaluation.h"
#include "examples/examples.h"
#include "optics/spectrum.h"

namespace {

void frameAfterEdit(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    Bench bench = buildExample(index);
    state.SetLabel(exampleName(index));
    const TraceSettings settings;
    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    std::string last;
    const double x0 = bench.elements.front().x;
    bool nudged = false;
    // The program keeps its broadband sources' samples between traces.
    SpectrumCache spectra;
    EvaluationControl control;
    control.trace.spectra = &spectra;
    for (auto _ : state) {
        bench.elements.front().x = nudged ? x0 : x0 + 0.001;
        nudged = !nudged;
        std::string signature = traceSignature(bench, settings, true);
        if (signature != last) {
            evaluateBench(bench, settings, true, result, readouts, control);
            last.swap(signature);
        }
        benchmark::DoNotOptimize(readouts);
    }
    state.counters["segments"] = static_cast<double>(result.segments.size());
    state.counters["detectors"] = static_cast<double>(readouts.size());
}

}  // namespace

BENCHMARK(frameAfterEdit)->Name("frame/example")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
