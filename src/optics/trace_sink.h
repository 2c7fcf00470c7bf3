// Where tracing writes: the segments, the detector hits and the three sums
// of the trace result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/ray.h"
#include "optics/trace.h"

// Working state of the tracing.
struct TraceContext {
    std::vector<Ray>* stack = nullptr;
    LensCache* lenses = nullptr;
    std::vector<RaySegment>* segments = nullptr;
    size_t segmentLimit = 0;
    TraceResult* result = nullptr;
    // Each detector frame's hit list, by slot.
    std::vector<DetectorHit>* const* hitLists = nullptr;
};

// Appends a segment, growing the list at most to the segment limit so that
// a trace that runs into the limit holds no spare capacity beyond it.
void appendSegment(TraceContext& ctx, const RaySegment& segment);

inline void addAbsorbed(TraceContext& ctx, double power) { ctx.result->absorbed += power; }

inline void addLeftBench(TraceContext& ctx, double power) { ctx.result->leftBench += power; }

// A hit on the face of the detector in frame slot `slot`.
inline void addDetectorHit(TraceContext& ctx, int32_t slot, const DetectorHit& hit) {
    ctx.hitLists[slot]->push_back(hit);
    ctx.result->onDetectors += hit.power;
}

// The segment limit stopped a segment from being stored.
inline void markLimitReached(TraceContext& ctx) { ctx.result->limitReached = true; }
