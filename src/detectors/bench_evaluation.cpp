// Change signature and evaluation of a bench, shared by every consumer.
#include "detectors/bench_evaluation.h"

#include <cstdio>
#include <utility>

#include "layout/layout_file.h"

std::string traceSignature(const Bench& bench, const TraceSettings& settings, bool interference) {
    std::string s = writeLayout(bench);
    char tail[160];
    // Five fields in fixed order, each led by a bar: 100, 0.001, 50, true and 20000 append
    // "|100|0.001|50|1|20000". The longest possible values still fit the buffer.
    std::snprintf(tail, sizeof tail, "|%d|%.6g|%.6g|%d|%d", settings.maxInteractions,
                  settings.dropFraction, settings.beyondBoard, interference ? 1 : 0,
                  settings.segmentLimit);
    s += tail;
    return s;
}

void evaluateBench(const Bench& bench, const TraceSettings& settings, bool interference,
                   TraceResult& traceResult, std::map<int32_t, DetectorReadout>& readouts,
                   const EvaluationControl& control) {
    traceResult = trace(bench, settings, control.trace);
    readouts.clear();
    int32_t done = 0;
    for (const Element& e : bench.elements) {
        if (e.type != Detector) continue;
        // Asked before each detector, so a readout already begun is completed. Relaxed order is
        // enough, since the flag passes no other data.
        if (control.trace.cancel && control.trace.cancel->load(std::memory_order_relaxed)) return;
        // Indexing inserts the empty list for a detector without hits.
        const std::vector<DetectorHit>& hits = traceResult.detectorHits[e.id];
        readouts[e.id] = computeDetectorReadout(e, hits, bench, interference, control.trace.spectra);
        // Stored after the readout, overwriting rather than adding: 12 means twelve entries are
        // complete.
        if (control.detectorsDone) control.detectorsDone->store(++done, std::memory_order_relaxed);
    }
}
