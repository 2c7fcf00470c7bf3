// Element frames and their surfaces: the frame of each element with its
// surface constants and reach, and the intersection of a ray with the
// surfaces of each kind of frame.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/ray.h"

std::optional<SurfaceHit> intersectConic(double c, double k, double vertexU, double innerHalf,
                                         double outerHalf, const LocalRay& r) {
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
        double nu = 2 * q * w - 2, nv = 2 * c * vh;
        normalizeOrUnitX(nu, nv);
        return SurfaceHit{.t = t, .u = w + vertexU, .v = vh, .nu = nu, .nv = nv};
    }
    return std::nullopt;
}

std::optional<SurfaceHit> hitMirror(const ElementFrame& f, const LocalRay& r) {
    std::optional<SurfaceHit> hit = intersectConic(f.c, f.k, 0, 0, f.h, r);
    if (hit) hit->kind = HitMirror;
    return hit;
}

std::optional<SurfaceHit> hitRealLens(const ElementFrame& f, const LocalRay& r) {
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

std::optional<SurfaceHit> hitIdealLens(const ElementFrame& f, const LensData& lens,
                                       const LocalRay& r) {
    const double ue = r.du > 0 ? lens.nodalFront : lens.nodalRear;
    const double t = (ue - r.u) / r.du;
    const double vh = r.v + t * r.dv;
    if (!(t > 1e-7 && std::abs(vh) <= f.h)) return std::nullopt;
    return SurfaceHit{.t = t, .u = ue, .v = vh, .nu = -1, .nv = 0, .kind = HitIdealLens};
}

std::optional<SurfaceHit> hitPlane(const ElementFrame& f, const LocalRay& r) {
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

ElementFrame buildFrame(const Element& e) {
    ElementFrame f;
    f.element = &e;
    f.id = e.id;
    f.type = e.type;
    f.idealLens = e.type == Lens && e.lModel == LensIdeal;
    const BenchVec centre = bodyCentre(e);
    const ElementAxes axes = elementAxes(e);
    f.cx = centre.x;
    f.cy = centre.y;
    f.ax = axes.ax;
    f.ay = axes.ay;
    f.px = axes.px;
    f.py = axes.py;
    f.h = e.size / 2;
    if (e.type == Mirror) {
        f.c = mirrorSurface(e, f.k);
    } else if (e.type == Lens) {
        lensCurvatures(e, f.c1, f.c2);
        const double t = e.thickness;
        f.frontVertex = -t / 2;
        f.rearVertex = t / 2;
        f.frontEdge = conicSag(f.c1, 0, f.h) - t / 2;
        f.rearEdge = conicSag(f.c2, 0, f.h) + t / 2;
    } else if (e.type == Aperture) {
        f.innerHalf = e.opening / 2;
    }
    // The reach of the surfaces about the body centre. A conic's vertex
    // sheet never lies farther from its vertex plane than conicSag at h
    // (which also bounds it where h is beyond the conic's own extent).
    double uReach = 0;
    if (e.type == Mirror) {
        uReach = std::abs(conicSag(f.c, f.k, f.h));
    } else if (e.type == Lens) {
        uReach = std::max({std::abs(f.frontVertex) + std::abs(conicSag(f.c1, 0, f.h)),
                           std::abs(f.rearVertex) + std::abs(conicSag(f.c2, 0, f.h)),
                           std::abs(f.frontEdge), std::abs(f.rearEdge)});
    }
    // The planes of an ideal lens move with the wavelength: no bound.
    const bool bounded = e.type != Source && !f.idealLens;
    const double reach = std::hypot(f.h, uReach);
    if (bounded && std::isfinite(reach)) f.reach = reach * (1 + 1e-9) + 1e-9;
    return f;
}

std::vector<ElementFrame> buildFrames(const Bench& bench, int32_t& idealLensCount) {
    std::vector<ElementFrame> frames;
    frames.reserve(bench.elements.size());
    idealLensCount = 0;
    for (const Element& e : bench.elements) {
        if (e.type == Source) continue;
        ElementFrame& f = frames.emplace_back(buildFrame(e));
        f.slot = static_cast<int32_t>(frames.size() - 1);
        if (f.idealLens) f.lensSlot = idealLensCount++;
    }
    return frames;
}

const LensData& frameLensData(LensCache& cache, const ElementFrame& f, double wavelength) {
    LensCache::Entry& entry = cache.entries[static_cast<size_t>(f.lensSlot)];
    if (!(entry.wavelength == wavelength)) {
        entry.lens = lensData(*f.element, wavelength);
        entry.wavelength = wavelength;
    }
    return entry.lens;
}

