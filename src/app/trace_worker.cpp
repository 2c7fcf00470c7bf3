// The worker runs in an arena of its own, so that the main thread, waiting
// in a parallel loop of an in-frame evaluation, never picks up a long job;
// jobs are enqueued (not spawned), which oneTBB serves with a thread even on
// a machine of one core.
#include "app/trace_worker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "detectors/bench_evaluation.h"
#include "optics/sources.h"

struct TraceTasks {
    // Two slots: the worker's, and one for the main thread to wait in.
    tbb::task_arena arena{2, 1};
    // Holds the enqueued job so that the destructor can wait for it; a task group must not be
    // destroyed with work still pending.
    tbb::task_group group;
};

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs on the worker thread and touches nothing but the job, so the main thread can go on editing
// the bench. Progress and cancellation pass through the job's atomics.
void runJob(TraceJob& job) {
    const auto start = std::chrono::steady_clock::now();
    evaluateBench(job.bench, job.settings, job.interference, job.result, job.readouts,
                  {.trace = {.launchesDone = &job.launchesDone, .cancel = &job.cancel},
                   .detectorsDone = &job.detectorsDone});
    job.seconds = secondsSince(start);
    // Last: from here on the frame may take the result and free the job.
    job.finished.store(true, std::memory_order_release);
}

}  // namespace

// The constructors and the destructor are defined here because TraceTasks is a complete type only
// after its definition above.
TraceWorker::TraceWorker() = default;
TraceWorker::TraceWorker(TraceWorker&&) noexcept = default;

// The job lives in this object, so it must have ended before the members are freed. Cancelling
// first keeps the wait short, and waiting inside the arena uses the slot kept for the main thread.
TraceWorker::~TraceWorker() {
    cancelEvaluation(*this);
    if (tasks) tasks->arena.execute([this] { tasks->group.wait(); });
}

// Sources for which no launch can be prepared add nothing, so the sum can be 0.
int64_t benchLaunches(const Bench& bench) {
    int64_t launches = 0;
    for (const Element& e : bench.elements) {
        if (e.type != Source) continue;
        SourceLaunch launch;
        if (prepareSourceLaunch(e, bench, launch)) launches += launchCount(launch);
    }
    return launches;
}

// Estimates segments times elements, with the segments capped by the limit. 1000 launches with 9
// interactions, a limit of 5000 and 4 elements give min(10000, 5000) * 5 = 25000. Working in
// double keeps large products from overflowing an integer.
double expectedTraceWork(const Bench& bench, const TraceSettings& settings) {
    const double segments = std::min(double(benchLaunches(bench)) * (settings.maxInteractions + 1.0),
                                     double(std::max(settings.segmentLimit, 0)));
    return segments * double(bench.elements.size() + 1);
}

// The estimate decides unless the last evaluation had exactly the same one; then its measured time
// can overrule it either way. Large work stays in the frame if it proved quick, and small work
// leaves it if it proved slow.
bool evaluatesOffFrame(const TraceWorker& worker, double work) {
    const bool measured = work == worker.lastWork;
    if (work > kInFrameWork) return !(measured && worker.lastSeconds <= kQuickEvaluation);
    return measured && worker.lastSeconds >= kSlowInFrame;
}

void evaluateInFrame(TraceWorker& worker, double work, const Bench& bench, const TraceSettings& settings,
                     bool interference, TraceResult& result, std::map<int32_t, DetectorReadout>& readouts) {
    const auto start = std::chrono::steady_clock::now();
    EvaluationControl control;
    // The worker's spectra are lent to evaluations on the main thread alone; runJob passes none,
    // so the two threads do not share them.
    control.trace.spectra = &worker.spectra;
    evaluateBench(bench, settings, interference, result, readouts, control);
    worker.lastWork = work;
    worker.lastSeconds = secondsSince(start);
}

void startEvaluation(TraceWorker& worker, std::string signature, double work, const Bench& bench,
                     const TraceSettings& settings, bool interference) {
    // One job at a time: the call does nothing while a job is held, even a cancelled one.
    // collectEvaluation has to clear it before a new start takes effect.
    if (worker.job) return;
    if (!worker.tasks) worker.tasks = std::make_unique<TraceTasks>();
    worker.job = std::make_unique<TraceJob>();
    TraceJob* job = worker.job.get();
    job->signature = std::move(signature);
    // The job gets its own copies, so later edits on the main thread cannot reach a running trace.
    job->bench = bench;
    job->settings = settings;
    job->interference = interference;
    job->launches = benchLaunches(bench);
    for (const Element& e : bench.elements) job->detectors += e.type == Detector ? 1 : 0;
    job->work = work;
    TraceTasks& tasks = *worker.tasks;
    // The raw pointer stays valid because the job is freed only once finished is set or after the
    // destructor's wait. The task therefore carries its own copy of wake and calls it after
    // runJob, when the woken loop can already find the result.
    tasks.arena.enqueue(tasks.group.defer([job, wake = worker.wake] {
        runJob(*job);
        if (wake) wake();
    }));
}

// Only a request: the job remains in place until it ends and is collected. Relaxed order is enough
// because no other data depends on the flag.
void cancelEvaluation(TraceWorker& worker) {
    if (worker.job) worker.job->cancel.store(true, std::memory_order_relaxed);
}

bool collectEvaluation(TraceWorker& worker, const std::string& wanted, TraceResult& result,
                       std::map<int32_t, DetectorReadout>& readouts, std::string& signature) {
    // The acquire pairs with the release in runJob, making the result and the time visible here
    // once finished reads true.
    if (!worker.job || !worker.job->finished.load(std::memory_order_acquire)) return false;
    // Taking the job out frees the place for the next one, whatever becomes of this result.
    std::unique_ptr<TraceJob> job = std::move(worker.job);
    // A cancelled run may have stopped early, so neither its result nor its time is used; the
    // short time would make the work look quick.
    if (job->cancel.load(std::memory_order_relaxed)) return false;
    worker.lastWork = job->work;
    worker.lastSeconds = job->seconds;
    // A result for another bench state is dropped, but its time has been kept, since it still
    // measures that amount of work.
    if (job->signature != wanted) return false;
    result = std::move(job->result);
    readouts = std::move(job->readouts);
    signature = std::move(job->signature);
    return true;
}

std::string tracingText(const TraceWorker& worker) {
    if (!worker.behind) return "";
    const TraceJob* job = worker.job.get();
    // A superseded job's count says nothing of the bench now shown.
    if (!job || job->cancel.load(std::memory_order_relaxed)) return "Tracing...";
    char text[64];
    const int32_t detectors = job->detectorsDone.load(std::memory_order_relaxed);
    const int64_t launches = job->launchesDone.load(std::memory_order_relaxed);
    // Once a detector is done, the detector count replaces the percentage. 250 of 1000 launches
    // show as 25%, and the cap at 99 avoids claiming completion while the job still runs.
    if (detectors > 0)
        std::snprintf(text, sizeof text, "Tracing... detectors %d/%d", detectors, job->detectors);
    else if (launches > 0 && job->launches > 0)
        std::snprintf(text, sizeof text, "Tracing... %d%%", int(std::min<int64_t>(99, launches * 100 / job->launches)));
    else
        return "Tracing...";
    return text;
}
