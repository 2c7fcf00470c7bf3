// Element interactions: what leaves the point where a ray meets an element
// (reflected, refracted, diffracted, split or filtered children), and the
// one way children are made, spawnRay.
#pragma once

#include <cstdint>
#include <vector>

#include "optics/ray.h"
#include "optics/trace.h"

// Working state an interaction writes to: the ray stack and the result.
struct TraceContext {
    std::vector<Ray>* stack = nullptr;
    TraceResult* result = nullptr;
    int32_t segmentLimit = 0;
};

// Appends a segment, growing the list at most to the segment limit so that
// a trace that runs into the limit holds no spare capacity beyond it.
void appendSegment(TraceContext& ctx, const RaySegment& segment);

// Fixed Jones matrices of the interactions.
Jones jonesMirror();                 // Rm
Jones jonesSplitterReflect(double du);  // Rs
Jones jonesPbsReflect(double du);       // Ps
Jones jonesPbsTransmit();               // Pp

// Pushes a child of `parent` starting at the world point (hx, hy) with the
// local direction (du, dv) of `frame`, passing on `power` before
// polarization through the Jones matrix m. The child's optical path is
// opl + extraPath; newIndex > 0 sets its medium index. Returns the child's
// power, 0 when no child was made.
double spawnRay(TraceContext& ctx, const Ray& parent, const ElementFrame& frame, double hx,
                double hy, double du, double dv, double power, int32_t skipId, int32_t orderTag,
                const Jones& m, double extraPath, double newIndex, double opl);

// Runs the element's interaction for ray r meeting it at `hit`; (du, dv) is
// the ray direction in the element frame, (hx, hy) the world hit point and
// opl the optical path there. Returns the total power of the children.
double interact(TraceContext& ctx, const Ray& r, ElementFrame& frame, const SurfaceHit& hit,
                double du, double dv, double hx, double hy, double opl);
