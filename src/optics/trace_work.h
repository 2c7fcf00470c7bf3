// The inside of one trace, shared by the one-thread loop and the parallel
// trace: what every thread reads (frames, index, region, launch plan), the
// loop that traces launch rays straight into the result, and the loop that
// traces them into a record for a later merge.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/hit_search.h"
#include "optics/launch.h"
#include "optics/ray.h"
#include "optics/trace.h"
#include "optics/trace_reference.h"
#include "optics/trace_sink.h"

struct TraceRegion {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Read only while tracing.
struct TraceWork {
    TraceSettings settings;
    std::vector<ElementFrame> frames;  // every element but the sources
    int32_t idealLenses = 0;
    bool indexed = false;
    FrameIndex index;
    TraceRegion region;
    LaunchPlan plan;
    size_t limit = 0;  // the segment limit
};

// How a loop over launch rays ended.
enum class TraceStop {
    Done,       // every launch ray traced
    Limit,      // the segment limit
    Cancelled,  // the caller's cancel flag
    HandOver,   // a launch ray boundary past the hand-over count
};

bool cancelled(const TraceControl& control);

// The one-thread trace loop from launch ray cursor.next up to `end`,
// straight into ctx.result: each popped ray (or, with the stack empty, the
// next launch ray) is traced, the segment limit checked before each. With
// handOver > 0 it returns at the first launch ray boundary at which the
// result holds at least that many segments.
TraceStop traceInOrder(const TraceWork& work, TraceContext& ctx, LaunchCursor& cursor,
                       int64_t end, size_t handOver, const TraceControl& control);

// Traces launch rays cursor.next up to `end` into ctx.record, the same steps
// as traceInOrder, marking where each launch ray's part ends. It stops
// early, leaving the launch ray at hand unfinished, when the record holds
// `cap` segments (at most the segment limit) or `stop` is set.
void traceRecorded(const TraceWork& work, TraceContext& ctx, LaunchCursor& cursor, int64_t end,
                   size_t cap, const std::atomic<bool>& stop);

// The rest of the trace from launch ray `first` on, over `threads` threads:
// launch rays are traced ahead into records and merged in launch order; the
// launch ray at which the limit falls is traced again straight into the
// result, so that the result is the one-thread trace's bit for bit. direct
// is the context of the result (its stack empty, its segment list with room
// for the whole limit: it must not move while the threads copy into it).
void traceInParallel(const TraceWork& work, TraceContext& direct, int64_t first, int threads,
                     size_t averageSegments, const ParallelTuning& tuning,
                     const TraceControl& control);
