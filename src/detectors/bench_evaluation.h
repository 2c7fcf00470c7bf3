// The one evaluation of a bench: its change signature, the trace and every
// detector's readout. The frame driver, the command-line tracer and the
// benchmarks all go through here so their figures never disagree.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "detectors/readout.h"
#include "model/element.h"
#include "optics/trace.h"

// Layout text of the bench followed by the trace settings that change the
// result; two benches trace alike exactly when their signatures are equal.
// segmentLimit is part of it: leaving it out would keep stale results when
// only the limit changes.
std::string traceSignature(const Bench& bench, const TraceSettings& settings, bool interference);

// What a caller may hand an evaluation: what it hands the trace (see
// TraceControl; its spectrum samples serve the readouts too), and a counter
// of the detectors read after it. Once the
// trace's `cancel` is set the readouts stop too, leaving an incomplete
// result for the caller to discard.
struct EvaluationControl {
    TraceControl trace;
    std::atomic<int32_t>* detectorsDone = nullptr;
};

// Traces the bench into traceResult (replaced) and recomputes readouts
// (cleared first): one entry per detector element, keyed by its id. Every
// detector gets an entry in traceResult.detectorHits, empty when no light
// reached it.
void evaluateBench(const Bench& bench, const TraceSettings& settings, bool interference,
                   TraceResult& traceResult, std::map<int32_t, DetectorReadout>& readouts,
                   const EvaluationControl& control = {});
