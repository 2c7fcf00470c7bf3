// The parallel trace. Launch rays are independent but for the shared
// segment limit, so chunks of consecutive launch rays are traced ahead on
// the threads into records, and one merge, in launch order, appends each
// launch ray's segments, hits and sum contributions to the result exactly
// where the one-thread trace would have made them. A launch ray is taken
// from its record only when the result stays below the limit after it: no
// limit check inside it could then have fired. The launch ray in which the
// limit falls (or one whose tree outgrew its record) is traced again by the
// merge, straight into the result, with the one-thread loop itself. The
// merge only makes room for a record's segments; they are copied into it
// on the threads, since one thread copying megabytes holds up every merge
// behind it.
//
// In this file: the records and their merge (mergeLaunches, mergeChunk);
// traceInParallel, a pipeline of chunk making, tracing, merging, copying
// and releasing on oneTBB.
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
// cheap, few enough to share the work out evenly. The first stretch often
// underrates later launch rays (a fan's bounce longer), so chunks come out
// larger. Measured on 15 threads, boxed fan, 2048 / 1024 / 512 / 256:
// 4.8 / 4.5 / 4.3 / 4.6 ms; the ring and the crowd gain or keep at 512.
constexpr size_t kChunkSegments = 512;
constexpr int64_t kMaxChunkLaunches = 1 << 16;
// Chunks in flight per thread: the merge may wait for a slow chunk while
// the threads work ahead.
constexpr int kChunksPerThread = 8;

struct Chunk {
    int64_t first = 0, end = 0;  // launch rays [first, end)
    size_t cap = 0;              // segments the record may hold
    // Set by the merge: the record's first `copyCount` segments go to the
    // result's room from `copyTo` on.
    size_t copyTo = 0, copyCount = 0;
    TraceRecord record;
};

struct Worker {
    RayStack stack;
    LensCache lenses;
};

// Appends the first `count` launch rays of a chunk's record to the result,
// each sum added up in the order the record kept; their segments get room,
// filled later by copyChunk.
void mergeLaunches(TraceContext& direct, Chunk& c, size_t count) {
    const TraceRecord& record = c.record;
    const TraceRecord::End& end = record.launchEnds[count - 1];
    std::vector<RaySegment>& segs = *direct.segments;
    c.copyTo = segs.size();
    c.copyCount = end.segments;
    segs.resize(segs.size() + end.segments);
    for (size_t i = 0; i < end.hits; ++i)
        direct.hitLists[record.hitSlots[i]]->push_back(record.hits[i]);
    TraceResult& r = *direct.result;
    for (size_t i = 0; i < end.absorbed; ++i) r.absorbed += record.absorbed[i];
    for (size_t i = 0; i < end.leftBench; ++i) r.leftBench += record.leftBench[i];
    for (size_t i = 0; i < end.onDetectors; ++i) r.onDetectors += record.onDetectors[i];
}

// Merges one chunk; false once the trace has ended in it.
bool mergeChunk(const TraceWork& w, TraceContext& direct, Chunk& c,
                const TraceControl& control) {
    const TraceRecord& record = c.record;
    const size_t before = direct.segments->size();
    size_t whole = 0;
    while (whole < record.launchEnds.size() &&
           before + record.launchEnds[whole].segments < w.limit)
        ++whole;
    if (whole > 0) mergeLaunches(direct, c, whole);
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
    // The copies write through this while the merge goes on: the list has
    // room for the whole limit, so it never moves.
    RaySegment* const room = direct.segments->data();
    tbb::enumerable_thread_specific<Worker> workers([&w] {
        Worker worker;
        worker.stack.reserve(16);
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
        c.copyCount = 0;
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
    const auto mergeInOrder = [&](Chunk* c) -> Chunk* {
        if (ended.load(std::memory_order_relaxed)) return c;
        if (cancelled(control) || !mergeChunk(w, direct, *c, control)) {
            ended.store(true);
            return c;
        }
        merged.store(direct.segments->size());
        if (control.launchesDone) control.launchesDone->store(c->end, std::memory_order_relaxed);
        return c;
    };
    const auto copyChunk = [&](Chunk* c) -> Chunk* {
        std::copy_n(c->record.segments.data(), c->copyCount, room + c->copyTo);
        return c;
    };

    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_pipeline(
            chunks.size(),
            tbb::make_filter<void, Chunk*>(tbb::filter_mode::serial_in_order, makeChunk) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, traceChunk) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::serial_in_order, mergeInOrder) &
                tbb::make_filter<Chunk*, Chunk*>(tbb::filter_mode::parallel, copyChunk) &
                // Chunks leave in launch order, so that a slot is reused
                // only once its copy is done.
                tbb::make_filter<Chunk*, void>(tbb::filter_mode::serial_in_order, [](Chunk*) {}));
    });
}
