// Where tracing writes: straight into the trace result (the one-thread
// trace), or into a record of launch rays traced ahead on another thread,
// merged into the result later in launch order. A record keeps every
// addition to the three sums in the order it was made, since floating-point
// sums come out bit for bit the same only when added up in the same order.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/ray.h"
#include "optics/trace.h"

struct TraceRecord {
    std::vector<RaySegment> segments;
    std::vector<DetectorHit> hits;
    std::vector<int32_t> hitSlots;  // frame slot of the detector of each hit
    std::vector<double> absorbed, leftBench, onDetectors;
    // Where each finished launch ray's part of every list ends.
    struct End {
        size_t segments = 0, hits = 0, absorbed = 0, leftBench = 0, onDetectors = 0;
    };
    std::vector<End> launchEnds;
};

void clearRecord(TraceRecord& record);
TraceRecord::End recordEnd(const TraceRecord& record);

// The depth-first stack of rays waiting to be traced. Its slots are made
// once and reused: a child is written field by field straight into the
// slot above the top, then pushed, never built elsewhere and copied. A slot
// is made when first reached, so a small trace builds only the few it uses.
struct RayStack {
    std::vector<Ray> slots;  // the slots made so far
    size_t count = 0;        // rays on the stack
    size_t room = 0;         // slots.capacity(), kept to spare a division

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    Ray& back() { return slots[count - 1]; }
    void pop_back() { --count; }
    void clear() { count = 0; }
    void reserve(size_t n) {
        if (room >= n) return;
        slots.reserve(n);
        room = slots.capacity();
    }
    // Room for n more rays. It may move the slots.
    void makeRoom(size_t n) {
        if (room - count < n) [[unlikely]]
            reserve(2 * count + n + 16);
    }
    // The slot a push would fill, within the room made; what it holds is
    // left over. Making it within the room never moves the others.
    [[gnu::always_inline]] Ray& next() {
        assert(count < room);
        if (count == slots.size()) [[unlikely]]
            return slots.emplace_back();
        return slots[count];
    }
    void push() { ++count; }
};

// Working state of the tracing on one thread.
struct TraceContext {
    RayStack* stack = nullptr;
    LensCache* lenses = nullptr;
    std::vector<RaySegment>* segments = nullptr;  // the result's or the record's
    size_t segmentLimit = 0;
    // Exactly one of the two.
    TraceResult* result = nullptr;
    TraceRecord* record = nullptr;
    // Straight into the result: each detector frame's hit list, by slot.
    std::vector<DetectorHit>* const* hitLists = nullptr;
};

// Makes room for one more segment, growing the list at most to the segment
// limit so that a trace that runs into the limit holds no spare capacity
// beyond it.
void growSegments(TraceContext& ctx);

// Appends a segment; every step makes one, so the common case is inline.
inline void appendSegment(TraceContext& ctx, const RaySegment& segment) {
    std::vector<RaySegment>& segs = *ctx.segments;
    if (segs.size() == segs.capacity()) [[unlikely]]
        growSegments(ctx);
    segs.push_back(segment);
}

// recorded: ctx.record is set; a loop that knows passes a constant.
inline void addAbsorbed(TraceContext& ctx, double power, bool recorded) {
    if (recorded)
        ctx.record->absorbed.push_back(power);
    else
        ctx.result->absorbed += power;
}

inline void addLeftBench(TraceContext& ctx, double power, bool recorded) {
    if (recorded)
        ctx.record->leftBench.push_back(power);
    else
        ctx.result->leftBench += power;
}

// A hit on the face of the detector in frame slot `slot`.
inline void addDetectorHit(TraceContext& ctx, int32_t slot, const DetectorHit& hit) {
    if (ctx.record) {
        ctx.record->hits.push_back(hit);
        ctx.record->hitSlots.push_back(slot);
        ctx.record->onDetectors.push_back(hit.power);
    } else {
        ctx.hitLists[slot]->push_back(hit);
        ctx.result->onDetectors += hit.power;
    }
}

// The segment limit stopped a segment from being stored. A record needs no
// flag: a launch ray that reaches the limit there is traced again straight
// into the result.
inline void markLimitReached(TraceContext& ctx) {
    if (ctx.result) ctx.result->limitReached = true;
}
