// Element interactions: the ray where it meets an element, reflection and
// refraction, and what launch rays need before their first interaction.
// The rules are in optics/interaction_rules.h; the one way children are
// made, spawnRay, in optics/child_ray.h.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/ray.h"
#include "optics/trace.h"
#include "optics/trace_sink.h"

// A ray where it meets an element: what every child of it starts from.
struct RayAtSurface {
    const Ray& ray;
    const ElementFrame& frame;
    const SurfaceHit& hit;
    double du = 0, dv = 0;    // ray direction in the element frame
    double x = 0, y = 0;      // world hit point
    double opticalPath = 0;   // at the hit
    // The limits, which children are measured against as they are made:
    // below this power, or beyond this many interactions, a child is dropped.
    double dropBelow = 0;
    int32_t maxInteractions = 0;
};

// A direction in the element frame.
struct LocalDir {
    double du = 0, dv = 0;
};

// d mirrored about the unit normal n: d - 2 (d . n) n.
inline LocalDir reflect(double du, double dv, double nu, double nv) {
    const double dn = du * nu + dv * nv;
    return {du - 2 * dn * nu, dv - 2 * dn * nv};
}

// Snell refraction of d at the unit normal n, which points back into the
// medium d comes from; eta = n_in / n_out. Beyond the critical angle the
// light is totally reflected and the result says so.
struct Refraction {
    LocalDir dir;
    bool totalReflection = false;
};
inline Refraction refract(double du, double dv, double nu, double nv, double eta) {
    const double dn = du * nu + dv * nv;
    const double cosI = -dn;
    const double k = 1 - eta * eta * (1 - cosI * cosI);
    if (k < 0) return {reflect(du, dv, nu, nv), true};
    const double a = eta * cosI - std::sqrt(k);
    return {{eta * du + a * nu, eta * dv + a * nv}, false};
}

// Sets r.plainJones when r's matrix and light allow it (launch rays).
void notePlainJones(Ray& r);

// The most children one interaction makes: a grating's orders -3 .. 3.
inline constexpr size_t kMostChildren = 7;
