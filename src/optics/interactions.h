// Element interactions: what leaves the point where a ray meets an element
// (reflected, refracted, diffracted, split or filtered children), and the
// one way children are made, spawnRay.
#pragma once

#include <cstdint>
#include <vector>

#include "optics/ray.h"
#include "optics/trace.h"
#include "optics/trace_sink.h"

// Fixed Jones matrices of the interactions.
Jones jonesMirror();                 // Rm
Jones jonesSplitterReflect(double du);  // Rs
Jones jonesPbsReflect(double du);       // Ps
Jones jonesPbsTransmit();               // Pp

// A ray where it meets an element: what every child of it starts from.
struct RayAtSurface {
    const Ray& ray;
    const ElementFrame& frame;
    const SurfaceHit& hit;
    double du = 0, dv = 0;    // ray direction in the element frame
    double x = 0, y = 0;      // world hit point
    double opticalPath = 0;   // at the hit
};

// What an interaction asks of one outgoing ray.
struct ChildRay {
    double du = 0, dv = 0;    // direction in the element frame
    double power = 0;         // passed on before polarization
    int32_t orderTag = 0;
    int32_t skipId = -1;      // element the child's next hit search ignores
    double extraPath = 0;     // added to the optical path at the hit
    double mediumIndex = 0;   // > 0: the medium the child travels in
    Jones jones{};            // the element's matrix for this ray
};

// Pushes the child of at.ray leaving the point (at.x, at.y). The power it
// gets is child.power times the share of the light child.jones lets
// through. Returns that power, 0 when no child was made.
double spawnRay(TraceContext& ctx, const RayAtSurface& at, const ChildRay& child);

// A direction in the element frame.
struct LocalDir {
    double du = 0, dv = 0;
};

// d mirrored about the unit normal n: d - 2 (d . n) n.
LocalDir reflect(double du, double dv, double nu, double nv);

// Snell refraction of d at the unit normal n, which points back into the
// medium d comes from; eta = n_in / n_out. Beyond the critical angle the
// light is totally reflected and the result says so.
struct Refraction {
    LocalDir dir;
    bool totalReflection = false;
};
Refraction refract(double du, double dv, double nu, double nv, double eta);

// Runs the element's interaction for the ray meeting it. Returns the total
// power of the children.
double interact(TraceContext& ctx, const RayAtSurface& at);
