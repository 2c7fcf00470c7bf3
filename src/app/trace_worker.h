// Evaluations of large benches off the frame. A bench that evaluates within
// a few milliseconds is still evaluated inside the frame that sees the change;
// one whose trace would hold the window up goes to a oneTBB worker, and the
// frames go on drawing the last finished result until the worker's result for
// the current bench is in. One evaluation runs at a time: a newer change
// cancels the running one and starts once it has ended, and a result is only
// taken for the bench it was asked for.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "detectors/readout.h"
#include "model/element.h"
#include "optics/spectrum.h"
#include "optics/trace.h"

// One evaluation handed to the worker: its own copy of the bench, and the
// result it fills. The frame reads `result` and `readouts` only once
// `finished` is set; the worker touches nothing else of the program.
struct TraceJob {
    std::string signature;  // traceSignature of the bench below
    Bench bench;
    TraceSettings settings;
    bool interference = true;
    int64_t launches = 0;  // launch rays of the bench and its detectors:
    int32_t detectors = 0; // the totals of the progress
    double work = 0;       // expectedTraceWork

    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    double seconds = 0;  // the evaluation's own time

    std::atomic<bool> cancel{false};         // set by the frame: superseded
    std::atomic<int64_t> launchesDone{0};    // counted by the trace
    std::atomic<int32_t> detectorsDone{0};   // then by the readouts
    std::atomic<bool> finished{false};       // set by the worker, last
};

// The oneTBB arena and task group the jobs run in (defined with the worker).
struct TraceTasks;

struct TraceWorker {
    std::unique_ptr<TraceJob> job;      // running, or finished and not yet collected
    std::unique_ptr<TraceTasks> tasks;  // made with the first job
    // Called on the worker thread when a job has finished, to wake a resting
    // main loop (glfwPostEmptyEvent); none in headless runs.
    void (*wake)() = nullptr;
    // The shown result is older than the bench (set by the frame driver).
    bool behind = false;
    // The last evaluation that ran to its end: its expected work (see
    // expectedTraceWork) and how long it took. A bench of the same expected
    // work is taken to take as long.
    double lastWork = -1;
    double lastSeconds = 0;
    // The broadband sources' samples, kept between the evaluations in the
    // frame (a drag retraces every frame with the same spectra). Jobs off
    // the frame run on another thread and sample afresh.
    SpectrumCache spectra;

    TraceWorker();
    TraceWorker(TraceWorker&&) noexcept;
    TraceWorker& operator=(TraceWorker&&) = delete;  // a running job must not be dropped
    ~TraceWorker();  // cancels a running job and waits for it
};

// Element tests an evaluation inside the frame may take at most, about
// 8 ms of a plain scan (7.6 ns per test). The tracer's index needs fewer, so
// this errs towards the worker; a like bench's measured time corrects it.
constexpr double kInFrameWork = 1e6;
// A bench estimated large whose like took no longer (seconds) than this is
// evaluated in the frame all the same.
constexpr double kQuickEvaluation = 0.004;
// A bench estimated small whose like took this long (seconds), a visible
// hitch, goes off the frame. Far above kQuickEvaluation, so that a slow
// build or a loaded machine never moves the small benches off the frame.
constexpr double kSlowInFrame = 0.25;

// Launch rays of all the bench's sources.
int64_t benchLaunches(const Bench& bench);

// About how many element tests the trace takes: a segment per interaction of
// every launch ray, within the segment limit, each tested against every
// element. Splitters branch beyond it and the readouts are not counted; the
// measured time of a like bench catches those.
double expectedTraceWork(const Bench& bench, const TraceSettings& settings);

// Whether the frame hands a bench of this expected work to the worker.
bool evaluatesOffFrame(const TraceWorker& worker, double work);

// Evaluates inside the frame and notes how long it took.
void evaluateInFrame(TraceWorker& worker, double work, const Bench& bench, const TraceSettings& settings,
                     bool interference, TraceResult& result, std::map<int32_t, DetectorReadout>& readouts);

// Hands an evaluation to the worker; only when no job is held.
void startEvaluation(TraceWorker& worker, std::string signature, double work, const Bench& bench,
                     const TraceSettings& settings, bool interference);

// Asks the running job to stop (it ends at the next launch ray and its
// result is never taken).
void cancelEvaluation(TraceWorker& worker);

// Collects a finished job. Its result moves into `result`, `readouts` and
// `signature` when it ran to its end for `wanted`; otherwise it is dropped.
// True when a result was taken. A job that ran to its end is measured.
bool collectEvaluation(TraceWorker& worker, const std::string& wanted, TraceResult& result,
                       std::map<int32_t, DetectorReadout>& readouts, std::string& signature);

// While the shown result is behind the bench: "Tracing... 37%" (the share
// of launch rays traced), then "Tracing... detectors 12/80", or "Tracing..."
// while nothing is counted yet. Else empty.
std::string tracingText(const TraceWorker& worker);
