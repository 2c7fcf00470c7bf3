// Cost of an idle frame's own work in the frame driver: the change
// signature of the bench and its comparison with the last trace's, and the
// history step's serialization and comparison with the current entry.
// Nothing changes, so nothing is traced or recorded.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/frame.h"
#include "app/history.h"
#include "examples/examples.h"

namespace {

void idleFrame(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    state.SetLabel(exampleName(index));
    AppState app;
    adoptBench(app, buildExample(index));
    updateTrace(app);
    for (auto _ : state) {
        const bool traced = updateTrace(app);
        pushHistory(app);
        benchmark::DoNotOptimize(traced);
    }
    if (app.history.size() != 1) state.SkipWithError("an idle frame recorded history");
}

}  // namespace

BENCHMARK(idleFrame)->Name("frame/idle/example")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
