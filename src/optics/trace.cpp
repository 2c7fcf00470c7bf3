// The ray tracer core: element frames, the traced region, the depth-first
// ray stack, the nearest-hit search, escape, the limits and the power
// bookkeeping. Launch rays are produced lazily, in the order in which the
// stack would pop them had they all been pushed up front.
#include "optics/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/normalize.h"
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

bool intersectConic(double c, double k, double vertexU, double innerHalf, double outerHalf,
                    double u, double v, double du, double dv, SurfaceHit& hit) {
    const double w0 = u - vertexU;
    const double q = c * (1 + k);
    const double A = (1 + k) * c * du * du + c * dv * dv;
    const double B = 2 * (q * w0 * du - du + c * v * dv);
    const double C = q * w0 * w0 - 2 * w0 + c * v * v;
    double roots[2];
    int count = 0;
    if (std::abs(A) < 1e-14) {
        if (std::abs(B) < 1e-14) return false;
        roots[count++] = -C / B;
    } else {
        const double D = B * B - 4 * A * C;
        if (D < 0) return false;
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
        hit.t = t;
        hit.u = w + vertexU;
        hit.v = vh;
        double nu = 2 * q * w - 2, nv = 2 * c * vh;
        normalizeOrUnitX(nu, nv);
        hit.nu = nu;
        hit.nv = nv;
        return true;
    }
    return false;
}

ElementFrame buildFrame(const Element& e) {
    ElementFrame f;
    f.element = &e;
    f.id = e.id;
    f.type = e.type;
    f.idealLens = e.type == Lens && e.lModel == 1;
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

// Nearest surface ahead of r among the frames; false when there is none.
bool nearestHit(const Ray& r, std::vector<ElementFrame>& frames, SurfaceHit& best,
                ElementFrame*& bestFrame) {
    best.t = std::numeric_limits<double>::infinity();
    bestFrame = nullptr;
    SurfaceHit hit;
    for (ElementFrame& f : frames) {
        if (f.id == r.skipId) continue;
        if (!withinReach(f, r, best.t)) continue;
        const double rx = r.x - f.cx, ry = r.y - f.cy;
        const double us = rx * f.ax + ry * f.ay;
        const double vs = rx * f.px + ry * f.py;
        const double du = r.dx * f.ax + r.dy * f.ay;
        const double dv = r.dx * f.px + r.dy * f.py;
        switch (f.type) {
            case Mirror:
                if (intersectConic(f.c, f.k, 0, 0, f.h, us, vs, du, dv, hit) && hit.t < best.t) {
                    hit.kind = HitMirror;
                    best = hit;
                    bestFrame = &f;
                }
                break;
            case Lens:
                if (f.idealLens) {
                    if (std::abs(du) < 1e-12) break;
                    const LensData& L = frameLensData(f, r.wavelength);
                    const double ue = du > 0 ? L.nodalFront : L.nodalRear;
                    const double t = (ue - us) / du;
                    const double vh = vs + t * dv;
                    if (t > 1e-7 && std::abs(vh) <= f.h && t < best.t) {
                        best.t = t;
                        best.u = ue;
                        best.v = vh;
                        best.nu = -1;
                        best.nv = 0;
                        best.kind = HitIdealLens;
                        bestFrame = &f;
                    }
                } else {
                    if (intersectConic(f.c1, 0, f.frontVertex, 0, f.h, us, vs, du, dv, hit) &&
                        hit.t < best.t) {
                        hit.kind = HitLensFront;
                        best = hit;
                        bestFrame = &f;
                    }
                    if (intersectConic(f.c2, 0, f.rearVertex, 0, f.h, us, vs, du, dv, hit) &&
                        hit.t < best.t) {
                        hit.kind = HitLensRear;
                        best = hit;
                        bestFrame = &f;
                    }
                    if (std::abs(dv) > 1e-12) {
                        for (const double ve : {-f.h, f.h}) {
                            const double t = (ve - vs) / dv;
                            const double uh = us + t * du;
                            if (t > 1e-7 && f.frontEdge <= uh && uh <= f.rearEdge && t < best.t) {
                                best.t = t;
                                best.u = uh;
                                best.v = ve;
                                best.nu = 0;
                                best.nv = 1;
                                best.kind = HitLensRim;
                                bestFrame = &f;
                            }
                        }
                    }
                }
                break;
            case Source:
                break;
            default:
                // A plane across the axis at u = 0 (an aperture minus its
                // opening): intersectConic with c = 0 reduces to this, its
                // linear coefficient being -2 du.
                if (std::abs(2 * du) >= 1e-14) {
                    const double t = -us / du;
                    if (t > 1e-7 && t < best.t) {
                        const double vh = vs + t * dv;
                        const double av = std::abs(vh);
                        if (av <= f.h && av >= f.innerHalf) {
                            best.t = t;
                            best.u = us + t * du;
                            best.v = vh;
                            best.nu = -1;
                            best.nv = 0;
                            best.kind = HitPlane;
                            bestFrame = &f;
                        }
                    }
                }
                break;
        }
    }
    return bestFrame != nullptr;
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
    region.xMax = bench.boardWidth * 25.4 + settings.beyondBoard;
    region.yMax = bench.boardDepth * 25.4 + settings.beyondBoard;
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

    SurfaceHit hit;
    ElementFrame* hitFrame = nullptr;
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

        if (!nearestHit(r, frames, hit, hitFrame)) {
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

        const double hx = r.x + hit.t * r.dx, hy = r.y + hit.t * r.dy;
        appendSegment(ctx, {r.x, r.y, hx, hy, static_cast<float>(r.wavelength), brightness(r)});
        ElementFrame& f = *hitFrame;
        const double du = r.dx * f.ax + r.dy * f.ay;
        const double dv = r.dx * f.px + r.dy * f.py;
        const double opl = r.opticalPath + r.mediumIndex * hit.t;
        const double passed = interact(ctx, r, f, hit, du, dv, hx, hy, opl);
        if (!(f.type == Detector && du < 0)) result.absorbed += std::max(0.0, r.power - passed);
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
