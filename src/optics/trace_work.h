// The inside of one trace: what the trace loop reads (frames, index,
// region, launch plan) and the loop over launch rays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/hit_search.h"
#include "optics/launch.h"
#include "optics/ray.h"
#include "optics/trace.h"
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
    Done,   // every launch ray traced
    Limit,  // the segment limit
};

// The trace loop from launch ray cursor.next up to `end`, into ctx.result:
// each popped ray (or, with the stack empty, the next launch ray) is
// traced, the segment limit checked before each.
TraceStop traceInOrder(const TraceWork& work, TraceContext& ctx, LaunchCursor& cursor,
                       int64_t end);
