// The intersection of a ray with the surfaces of each kind of element
// frame, in the frame's own coordinates. Inline: the hit search calls them
// for every frame a ray may meet.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "optics/geometry.h"
#include "optics/ray.h"

// A ray in an element frame: start (u, v) and direction (du, dv).
struct LocalRay {
    double u = 0, v = 0;
    double du = 1, dv = 0;
};

// The ray r seen in the frame f.
inline LocalRay toLocal(const ElementFrame& f, const Ray& r) {
    const double rx = r.x - f.cx, ry = r.y - f.cy;
    return {rx * f.ax + ry * f.ay, rx * f.px + ry * f.py, r.dx * f.ax + r.dy * f.ay,
            r.dx * f.px + r.dy * f.py};
}

// First intersection ahead of a ray (u, v) + t (du, dv) in the element frame
// with the section innerHalf <= |v| <= outerHalf of the conic
// c(1 + k)w^2 - 2w + c v^2 = 0, w = u - vertexU. c = 0 is a plane across
// the axis. The hit's kind is left to the caller, and its normal's length
// to finishHit.
inline std::optional<SurfaceHit> intersectConic(double c, double k, double vertexU,
                                                double innerHalf, double outerHalf,
                                                const LocalRay& r) {
    const double u = r.u, v = r.v, du = r.du, dv = r.dv;
    const double w0 = u - vertexU;
    const double q = c * (1 + k);
    const double A = (1 + k) * c * du * du + c * dv * dv;
    const double B = 2 * (q * w0 * du - du + c * v * dv);
    const double C = q * w0 * w0 - 2 * w0 + c * v * v;
    double roots[2];
    int count = 0;
    if (std::abs(A) < 1e-14) {
        if (std::abs(B) < 1e-14) return std::nullopt;
        roots[count++] = -C / B;
    } else {
        const double D = B * B - 4 * A * C;
        if (D < 0) return std::nullopt;
        const double s = -0.5 * (B + (B >= 0 ? 1.0 : -1.0) * std::sqrt(D));
        double r0 = s / A, r1 = s != 0 ? C / s : s / A;
        if (r1 < r0) std::swap(r0, r1);
        roots[count++] = r0;
        roots[count++] = r1;
    }
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        if (!(t > 1e-7)) continue;
        const double vh = v + t * dv;
        const double av = std::abs(vh);
        if (!(av <= outerHalf) || !(av >= innerHalf)) continue;
        const double w = w0 + t * du;
        if (!(1 - w * q >= -1e-9)) continue;
        // The normal's length waits for finishHit: most hits lose to a nearer one.
        return SurfaceHit{.t = t, .u = w + vertexU, .v = vh, .nu = 2 * q * w - 2, .nv = 2 * c * vh};
    }
    return std::nullopt;
}

// Makes the normal of the hit a search keeps of unit length. The surfaces
// other than conics give unit normals, which division by their length of
// exactly 1 would leave as they are: they skip the square root and the
// division, which every search would otherwise wait on.
inline void finishHit(SurfaceHit& hit) {
    if (hit.kind == HitMirror || hit.kind == HitLensFront || hit.kind == HitLensRear)
        normalizeOrUnitX(hit.nu, hit.nv);
}

// The surfaces of each kind of frame; the first hit ahead of the ray or none.
// Within a lens the surfaces are tried front, rear, rim, and of equal
// distances the first tried is kept.
inline std::optional<SurfaceHit> hitMirror(const ElementFrame& f, const LocalRay& r) {
    std::optional<SurfaceHit> hit = intersectConic(f.c, f.k, 0, 0, f.h, r);
    if (hit) hit->kind = HitMirror;
    return hit;
}

inline std::optional<SurfaceHit> hitRealLens(const ElementFrame& f, const LocalRay& r) {
    std::optional<SurfaceHit> best = intersectConic(f.c1, 0, f.frontVertex, 0, f.h, r);
    if (best) best->kind = HitLensFront;
    if (std::optional<SurfaceHit> rear = intersectConic(f.c2, 0, f.rearVertex, 0, f.h, r);
        rear && (!best || rear->t < best->t)) {
        best = rear;
        best->kind = HitLensRear;
    }
    if (std::abs(r.dv) > 1e-12) {
        for (const double ve : {-f.h, f.h}) {
            const double t = (ve - r.v) / r.dv;
            const double uh = r.u + t * r.du;
            if (t > 1e-7 && f.frontEdge <= uh && uh <= f.rearEdge && (!best || t < best->t))
                best = SurfaceHit{.t = t, .u = uh, .v = ve, .nu = 0, .nv = 1, .kind = HitLensRim};
        }
    }
    return best;
}

inline std::optional<SurfaceHit> hitIdealLens(const ElementFrame& f, const LensData& lens,
                                              const LocalRay& r) {
    const double ue = r.du > 0 ? lens.nodalFront : lens.nodalRear;
    const double t = (ue - r.u) / r.du;
    const double vh = r.v + t * r.dv;
    if (!(t > 1e-7 && std::abs(vh) <= f.h)) return std::nullopt;
    return SurfaceHit{.t = t, .u = ue, .v = vh, .nu = -1, .nv = 0, .kind = HitIdealLens};
}

// A plane across the axis at u = 0, minus an aperture's opening.
inline std::optional<SurfaceHit> hitPlane(const ElementFrame& f, const LocalRay& r) {
    // intersectConic with c = 0 reduces to this, its linear coefficient
    // being -2 du.
    if (!(std::abs(2 * r.du) >= 1e-14)) return std::nullopt;
    const double t = -r.u / r.du;
    if (!(t > 1e-7)) return std::nullopt;
    const double vh = r.v + t * r.dv;
    const double av = std::abs(vh);
    if (!(av <= f.h && av >= f.innerHalf)) return std::nullopt;
    return SurfaceHit{.t = t, .u = r.u + t * r.du, .v = vh, .nu = -1, .nv = 0, .kind = HitPlane};
}
