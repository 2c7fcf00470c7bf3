// Tracer-internal records: the state of one ray in flight, the per-trace
// frame of every element with its precomputed surface constants, and the
// surface hit returned by the intersection tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/element.h"
#include "optics/geometry.h"
#include "optics/jones.h"

// How a ray waits on the trace's stack.
enum class RayState : uint8_t {
    Live,     // to be traced
    Dropped,  // a child the limits drop: only its power counts, booked
              // absorbed when it is popped
    Spent,    // traced in its slot, its children above it: popped unseen
};

// The fields each interaction sets come first, then those every
// descendant of a launch ray shares, so that a child is written in two
// runs of stores.
struct Ray {
    double x = 0, y = 0;    // start point (world)
    double dx = 1, dy = 0;  // unit direction (world)
    double power = 0;
    double opticalPath = 0;
    double mediumIndex = 1;
    uint64_t rayHash = 0;
    uint64_t pathHash = 0;
    int32_t interactions = 0;
    int32_t skipId = -1;  // element the next hit search ignores
    // Plain light: the Jones matrix is diag(+-1, +-1) and kept only as
    // plainSigns (optics/jones.h; the field jones is then stale), and the
    // coherency is finite with cxx + cyy exactly 1. Such a matrix lets
    // through exactly all of the light, and so does its product with a
    // mirror's or a plain splitter face's. False is always safe.
    bool plainJones = false;
    uint8_t plainSigns = 0;
    RayState state = RayState::Live;
    Jones jones;
    double wavelength = 550;
    double startPower = 0;  // power of the launch ray this one descends from
    double sampleWeight = 1;
    float brightnessScale = 1;
    int32_t sourceId = 0;
    int32_t sampleIndex = -1;
    int32_t rayIndex = 0;
    int32_t subBeam = 0;
    Coherency coherency;
};

// The ray's Jones matrix, whichever way it is kept.
inline Jones rayJones(const Ray& r) { return r.plainJones ? signedJones(r.plainSigns) : r.jones; }

enum HitKind : int32_t {
    HitNone = 0,
    HitPlane = 1,
    HitMirror = 2,
    HitLensFront = 3,
    HitLensRear = 4,
    HitLensRim = 5,
    HitIdealLens = 6,
};

struct SurfaceHit {
    double t = 0;       // distance along the ray
    double u = 0, v = 0;    // hit point in the element frame
    double nu = -1, nv = 0;  // normal in the element frame (unit once finishHit made it so)
    HitKind kind = HitNone;
};

// One element as the tracer sees it, built once per trace and only read
// while tracing (several threads may share it).
struct ElementFrame {
    const Element* element = nullptr;
    int32_t id = 0;
    int32_t type = 0;
    int32_t slot = 0;       // position in the trace's frame list
    int32_t lensSlot = -1;  // ideal lenses: entry in a LensCache
    bool idealLens = false;
    double cx = 0, cy = 0;  // body centre
    double ax = 1, ay = 0;  // axis
    double px = 0, py = 1;  // across direction
    double h = 0;           // size / 2
    double innerHalf = 0;   // aperture: half the opening
    // Every surface point lies within this radius of the body centre; rays
    // that pass farther away skip the surface tests. Negative: no bound.
    double reach = -1;
    // Mirror surface.
    double c = 0, k = 0;
    // Real lens surfaces.
    double c1 = 0, c2 = 0;
    double frontVertex = 0, rearVertex = 0;
    double frontEdge = 0, rearEdge = 0;
};

ElementFrame buildFrame(const Element& e);

// The frames of every element but the sources, in bench order, with their
// slots and lens slots set.
std::vector<ElementFrame> buildFrames(const Bench& bench, int32_t& idealLensCount);

// False when ray r cannot meet surfaces within `reach` of the point (cx, cy)
// at a distance below bestT (at or below it when `orEqual`): it passes
// farther away, or the surfaces lie wholly behind it or beyond bestT. Every
// hit lies within t0 +- reach, t0 = the distance of closest approach; the
// margins cover rounding.
inline bool reachable(double cx, double cy, double reach, const Ray& r, double bestT,
                      bool orEqual) {
    const double rx = r.x - cx, ry = r.y - cy;
    const double margin = reach + 1e-9 * (std::abs(rx) + std::abs(ry));
    if (std::abs(rx * r.dy - ry * r.dx) > margin) return false;
    const double t0 = -(rx * r.dx + ry * r.dy);
    if (t0 + margin < 1e-7) return false;
    return orEqual ? !(t0 - margin > bestT) : !(t0 - margin >= bestT);
}

// The frame's own reach test for a scan in bench order, where a tie at
// bestT never replaces the best hit.
inline bool withinReach(const ElementFrame& f, const Ray& r, double bestT) {
    if (f.reach < 0) return true;
    return reachable(f.cx, f.cy, f.reach, r, bestT, false);
}

// lensData of the ideal lenses at the last wavelength each was asked for;
// lensData is pure, so remembering it only saves work. Each thread of a
// trace has its own.
struct LensCache {
    struct Entry {
        double wavelength = std::numeric_limits<double>::quiet_NaN();
        LensData lens;
    };
    std::vector<Entry> entries;  // by ElementFrame::lensSlot
};

// lensData of an ideal lens frame at a wavelength, through the cache.
const LensData& frameLensData(LensCache& cache, const ElementFrame& frame, double wavelength);

// Path identity after meeting element `elementId` on branch `orderTag`.
inline uint64_t hashStep(uint64_t h, int32_t elementId, int32_t orderTag) {
    const uint64_t id = static_cast<uint64_t>(static_cast<int64_t>(elementId));
    const uint64_t m = static_cast<uint64_t>(static_cast<int64_t>(orderTag));
    return (h ^ ((h >> 2) + 0x9E3779B97F4A7C15ull + ((h + id) << 6) + m + 8)) *
           0xBF58476D1CE4E5B9ull;
}
