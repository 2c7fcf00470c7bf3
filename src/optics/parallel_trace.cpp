// The parallel trace. Launch rays are independent but for the shared
// segment limit, so chunks of consecutive launch rays are traced ahead on
// the threads into records, and one merge, in launch order, appends each
// launch ray's segments, hits and sum contributions to the result exactly
// where the one-thread trace would have made them. A launch ray is taken
// from its record only when the result stays below the limit after it: no
// limit check inside it could then have fired. The launch ray in which the
// limit falls (or one whose tree outgrew its record) is traced again by the
// merge, straight into the result, with the one-thread loop itself.
//
// In this file: the records and their merge (appendSegments, mergeLaunches,
// mergeChunk); traceInParallel, a pipeline of chunk making, tracing and
// merging on oneTBB.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "optics/trace_work.h"

namespace {

// Segments a chunk of launch rays aims at: enough to make the hand-off
// cheap, few enough to share the work out evenly.
constexpr size_t kChunkSegments = 2048;
constexpr int64_t kMaxChunkLaunches = 1 << 16;
// Chunks in flight per thread: the merge may wait for a slow chunk while
// the threads work ahead.
constexpr int kChunksPerThread = 8;

struct Chunk {
    int64_t first = 0, end = 0;  // launch rays [first, end)
    size_t cap = 0;              // segments the record may hold
    TraceRecord record;
};

struct Worker {
    std::vector<Ray> stack;
    LensCache lenses;
};

void appendSegments(std::vector<RaySegment>& segs, const RaySegment* from, size_t n,
                    size_t limit) {
    if (segs.size() + n > segs.capacity())
        segs.reserve(std::max(segs.size() + n, std::min(limit, 2 * segs.capacity())));
    segs.insert(segs.end(), from, from + n);
}

// Appends the first `count` launch rays of a record to the result, each sum
// added up in the order the record kept.
void mergeLaunches(TraceContext& direct, const TraceRecord& record, size_t count) {
    const TraceRecord::End& end = record.launchEnds[count - 1];
    appendSegments(*direct.segments, record.segments.data(), end.segments, direct.segmentLimit);
    for (size_t i = 0; i < end.hits; ++i)
        direct.hitLists[record.hitSlots[i]]->push_back(record.hits[i]);
    TraceResult& r = *direct.result;
    for (size_t i = 0; i < end.absorbed; ++i) r.absorbed += record.absorbed[i];
    for (size_t i = 0; i < end.leftBench; ++i) r.leftBench += record.leftBench[i];
    for (size_t i = 0; i < end.onDetectors; ++i) r.onDetectors += record.onDetectors[i];
}

// Merges one chunk; false once the trace has ended in it.
bool mergeChunk(const TraceWork& w, TraceContext& direct, const Chunk& c,
                const TraceControl& control) {
    const TraceRecord& record = c.record;
    const size_t before = direct.segments->size();
    size_t whole = 0;
    while (whole < record.launchEnds.size() &&
           before + record.launchEnds[whole].segments < w.limit)
        ++whole;
    if (whole > 0) mergeLaunches(direct, record, whole);
    if (static_cast<int64_t>(whole) == c.end - c.first) return true;
    LaunchCursor cursor = launchCursor(w.plan, c.first + static_cast<int64_t>(whole));
    return traceInOrder(w, direct, cursor, c.end, 0, control) == TraceStop::Done;
}

}  // namespace

void clearRecord(TraceRecord& record) {
    record.segments.clear();
    record.hits.clear();
    record.hitSlots.clear();
    record.absorbed.clear();
    record.leftBench.clear();
    record.onDetectors.clear();
    record.launchEnds.clear();
}

TraceRecord::End recordEnd(const TraceRecord& record) {
    return {record.segments.size(), record.hits.size(), record.absorbed.size(),
            record.leftBench.size(), record.onDetectors.size()};
}

void traceInParallel(const TraceWork& w, TraceContext& direct, int64_t first, int threads,
                     size_t averageSegments, const ParallelTuning& tuning,
                     const TraceControl& control) {
    const int64_t chunkLaunches =
        tuning.chunkLaunches > 0
            ? tuning.chunkLaunches
            : std::clamp<int64_t>(static_cast<int64_t>(kChunkSegments / averageSegments), 1,
                                  kMaxChunkLaunches);
    // The most segments a record holds. A launch ray's tree that grows
    // beyond it is traced by the merge instead, so that memory stays bounded.
    const size_t recordCap = std::max<size_t>(1, tuning.recordCap);
    std::vector<Chunk> chunks(static_cast<size_t>(threads * kChunksPerThread));
    tbb::enumerable_thread_specific<Worker> workers([&w] {
        Worker worker;
        worker.stack.reserve(256);
        worker.lenses.entries.resize(static_cast<size_t>(w.idealLenses));
        return worker;
    });
    std::atomic<bool> ended{false};
    std::atomic<size_t> merged{direct.segments->size()};
    int64_t next = first;
    size_t made = 0;

    const auto makeChunk = [&](tbb::flow_control& fc) -> Chunk* {
        if (next >= w.plan.total || ended.load(std::memory_order_relaxed) || cancelled(control)) {
            fc.stop();
            return nullptr;
        }
        // At most as many live chunks as slots, so a slot is free again
        // when its turn comes round.
        Chunk& c = chunks[made++ % chunks.size()];
        c.first = next;
        c.end = std::min(w.plan.total, next + chunkLaunches);
        next = c.end;
        // A record that reaches what is left below the limit holds the
        // launch ray in which the limit falls; there is no use going on.
        c.cap = std::min(recordCap, w.limit - std::min(w.limit - 1, merged.load()));
        return &c;
    };
    const auto traceChunk = [&](Chunk* c) -> Chunk* {
        clearRecord(c->record);
        if (ended.load(std::memory_order_relaxed)) return c;
        Worker& worker = workers.local();
        TraceContext ctx{.stack = &worker.stack,
                         .lenses = &worker.lenses,
                         .segments = &c->record.segments,
                         .segmentLimit = w.limit,
                         .record = &c->record};
        LaunchCursor cursor = launchCursor(w.plan, c->first);
        traceRecorded(w, ctx, cursor, c->end, c->cap, ended);
        return c;
    };
    const auto mergeInOrder = [&](Chunk* c) {
        if (ended.load(std::memory_order_relaxed)) return;
        if (cancelled(control) || !mergeChunk(w, direct, *c, control)) {
            ended.store(true);
            return;
        }
        merged.store(direct.segments->size());
        if (control.launchesDone) control.launchesDone->store(c->end, std::memory_order_relaxed);
    };

    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_pipeline(
            chunks.size(),
            tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order, makeChunk) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, traceChunk) &
                tbb::make_filter<Chunk*, void>(tbb::filter_mode::serial_in_order, mergeInOrder));
    });
}
