// The ray tracer core: element frames, the traced region, the depth-first
// ray stack, the nearest-hit search, escape, the limits and the power
// bookkeeping. Launch rays are produced lazily, in the order in which the
// stack would pop them had they all been pushed up front.
//
// In this file: hashStep; intersectConic and the surfaces of each frame kind
// (hitMirror, hitRealLens, hitIdealLens, hitPlane); buildFrame and
// frameLensData; nearestHit (the linear scan); LaunchCursor (the lazy
// launch); runTrace (the trace loop: limits, escape, interaction and
// bookkeeping).
#include "optics/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "model/normalize.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "optics/interactions.h"
#include "optics/ray.h"
#include "optics/sources.h"
#include "optics/trace_reference.h"

uint64_t hashStep(uint64_t h, int32_t elementId, int32_t orderTag) {
    const uint64_t id = static_cast<uint64_t>(static_cast<int64_t>(elementId));
    const uint64_t m = static_cast<uint64_t>(static_cast<int64_t>(orderTag));
    return (h ^ ((h >> 2) + 0x9E3779B97F4A7C15ull + ((h + id) << 6) + m + 8)) *
           0xBF58476D1CE4E5B9ull;
}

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

const LensData& frameLensData(ElementFrame& f, double wavelength) {
    if (!(f.lensWavelength == wavelength)) {
        f.lens = lensData(*f.element, wavelength);
        f.lensWavelength = wavelength;
    }
    return f.lens;
}

namespace {

struct Region {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

Ray popRay(std::vector<Ray>& stack) {
    Ray r = stack.back();
    stack.pop_back();
    return r;
}

float brightness(const Ray& r) {
    return static_cast<float>(std::min(1.0, static_cast<double>(r.brightnessScale) * r.power));
}

// The surfaces of one frame that ray r meets first, or none.
std::optional<SurfaceHit> frameHit(ElementFrame& f, const Ray& r) {
    const LocalRay local = toLocal(f, r);
    switch (f.type) {
        case Mirror:
            return hitMirror(f, local);
        case Lens:
            if (!f.idealLens) return hitRealLens(f, local);
            if (std::abs(local.du) < 1e-12) return std::nullopt;
            return hitIdealLens(f, frameLensData(f, r.wavelength), local);
        case Source:
            return std::nullopt;
        default:
            return hitPlane(f, local);
    }
}

// The nearest hit ahead of r. A hit replaces the best one only when it is
// strictly nearer, so of equal distances the earlier frame keeps the ray.
struct NearestHit {
    SurfaceHit hit;
    ElementFrame* frame = nullptr;
};

NearestHit nearestHit(const Ray& r, std::vector<ElementFrame>& frames) {
    NearestHit best;
    best.hit.t = std::numeric_limits<double>::infinity();
    for (ElementFrame& f : frames) {
        if (f.id == r.skipId) continue;
        if (!withinReach(f, r, best.hit.t)) continue;
        if (const std::optional<SurfaceHit> hit = frameHit(f, r); hit && hit->t < best.hit.t) {
            best.hit = *hit;
            best.frame = &f;
        }
    }
    return best;
}

// Produces the launch rays of every source, last source, last sample and
// last launch ray first: the order in which a stack holding all of them
// would hand them out. Memory stays at one source's launch data (plus a
// bounded cache of prepared sources).
struct LaunchCursor {
    const Bench* bench = nullptr;
    std::vector<const Element*> sources;  // sources that launch, bench order
    std::vector<SourceLaunch> prepared;   // same order; empty when dropped
    std::vector<bool> kept;
    int64_t sourceIndex = -1;
    SourceLaunch current;
    size_t k = 0, j = 0;  // next ray is (k, j) of current while active
    bool active = false;

    bool advanceSource() {
        while (--sourceIndex >= 0) {
            const size_t i = static_cast<size_t>(sourceIndex);
            if (kept[i]) {
                current = std::move(prepared[i]);
            } else {
                prepareSourceLaunch(*sources[i], *bench, current);
            }
            if (!current.wavelengths.empty() && !current.rays.empty()) {
                k = current.wavelengths.size() - 1;
                j = current.rays.size() - 1;
                return active = true;
            }
        }
        return active = false;
    }

    bool done() const { return !active; }

    Ray next() {
        Ray r = makeLaunchRay(current, k, j);
        if (j > 0) {
            --j;
        } else if (k > 0) {
            --k;
            j = current.rays.size() - 1;
        } else {
            advanceSource();
        }
        return r;
    }
};

// Bytes of prepared launch data kept between the counting pass and the
// trace; beyond it a source is prepared again when its turn comes.
constexpr size_t kLaunchCacheBytes = 32u << 20;

TraceResult runTrace(const Bench& bench, const TraceSettings& settings, bool eager) {
    TraceResult result;

    std::vector<ElementFrame> frames;  // every element but the sources
    frames.reserve(bench.elements.size());
    for (const Element& e : bench.elements) {
        if (e.type != Source) frames.push_back(buildFrame(e));
    }
    for (ElementFrame& f : frames) {
        if (f.type == Detector) f.hits = &result.detectorHits[f.id];
    }

    Region region;
    region.xMin = region.yMin = -settings.beyondBoard;
    region.xMax = bench.boardWidth * kMmPerInch + settings.beyondBoard;
    region.yMax = bench.boardDepth * kMmPerInch + settings.beyondBoard;
    for (const Element& e : bench.elements) {
        const BenchVec c = bodyCentre(e);
        region.xMin = std::min(region.xMin, c.x - 60);
        region.xMax = std::max(region.xMax, c.x + 60);
        region.yMin = std::min(region.yMin, c.y - 60);
        region.yMax = std::max(region.yMax, c.y + 60);
    }

    // Launch step: every launching source adds its power and its ray count
    // now, whether or not the segment limit lets all its rays be traced.
    std::vector<Ray> stack;
    LaunchCursor cursor;
    cursor.bench = &bench;
    int64_t launched = 0;
    size_t cacheBytes = 0;
    for (const Element& e : bench.elements) {
        if (e.type != Source || !(e.power_mW > 0)) continue;
        SourceLaunch s;
        if (!prepareSourceLaunch(e, bench, s)) continue;
        result.emitted += e.power_mW;
        launched += launchCount(s);
        if (eager) {
            for (size_t k = 0; k < s.wavelengths.size(); ++k)
                for (size_t j = 0; j < s.rays.size(); ++j) stack.push_back(makeLaunchRay(s, k, j));
            continue;
        }
        const size_t bytes = s.wavelengths.size() * 2 * sizeof(double) +
                             s.rays.size() * sizeof(LaunchRay);
        const bool keep = cacheBytes + bytes <= kLaunchCacheBytes;
        if (keep) cacheBytes += bytes;
        cursor.sources.push_back(&e);
        cursor.kept.push_back(keep);
        cursor.prepared.push_back(keep ? std::move(s) : SourceLaunch{});
    }
    // A hand-edited file can ask for more rays than an int32 holds.
    result.sourceRays = static_cast<int32_t>(
        std::min<int64_t>(launched, std::numeric_limits<int32_t>::max()));
    cursor.sourceIndex = static_cast<int64_t>(cursor.sources.size());
    cursor.advanceSource();

    const size_t limit = static_cast<size_t>(std::max(0, settings.segmentLimit));
    result.segments.reserve(std::min<size_t>(
        limit, std::max<size_t>(1024, static_cast<size_t>(std::min<int64_t>(launched, 1 << 20)) * 8)));
    stack.reserve(256);

    TraceContext ctx;
    ctx.stack = &stack;
    ctx.result = &result;
    ctx.segmentLimit = settings.segmentLimit;

    for (;;) {
        if (stack.empty() && cursor.done()) break;
        if (result.segments.size() >= limit) {
            result.limitReached = true;
            break;
        }
        const Ray r = stack.empty() ? cursor.next() : popRay(stack);

        if (r.interactions > settings.maxInteractions ||
            r.power < r.startPower * settings.dropFraction) {
            result.absorbed += r.power;
            continue;
        }

        const NearestHit nearest = nearestHit(r, frames);
        if (!nearest.frame) {
            const double tx = r.dx > 0   ? (region.xMax - r.x) / r.dx
                              : r.dx < 0 ? (region.xMin - r.x) / r.dx
                                         : 1e30;
            const double ty = r.dy > 0   ? (region.yMax - r.y) / r.dy
                              : r.dy < 0 ? (region.yMin - r.y) / r.dy
                                         : 1e30;
            const double t = std::min(tx, ty);
            if (t > 0 && t < 1e29) {
                appendSegment(ctx, {r.x, r.y, r.x + t * r.dx, r.y + t * r.dy,
                                    static_cast<float>(r.wavelength), brightness(r)});
            }
            result.leftBench += r.power;
            continue;
        }

        const SurfaceHit& hit = nearest.hit;
        ElementFrame& f = *nearest.frame;
        const RayAtSurface at{.ray = r,
                              .frame = f,
                              .hit = hit,
                              .du = r.dx * f.ax + r.dy * f.ay,
                              .dv = r.dx * f.px + r.dy * f.py,
                              .x = r.x + hit.t * r.dx,
                              .y = r.y + hit.t * r.dy,
                              .opticalPath = r.opticalPath + r.mediumIndex * hit.t};
        appendSegment(ctx, {r.x, r.y, at.x, at.y, static_cast<float>(r.wavelength), brightness(r)});
        const double passed = interact(ctx, at);
        if (!(f.type == Detector && at.du < 0)) result.absorbed += std::max(0.0, r.power - passed);
    }
    return result;
}

}  // namespace

TraceResult trace(const Bench& bench, const TraceSettings& settings) {
    return runTrace(bench, settings, false);
}

TraceResult traceEagerLaunch(const Bench& bench, const TraceSettings& settings) {
    return runTrace(bench, settings, true);
}
