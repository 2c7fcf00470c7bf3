// The interaction rule of every element type: what leaves the point where
// a ray meets an element (reflected, refracted, diffracted, split or
// filtered children), and interact, which picks the rule. All of it is
// inline: every step of a trace runs a rule, and taken into the trace
// loops, their only callers, the rules keep the hit in registers instead
// of a record in memory.
//
// In this file: the rules (mirror, real and ideal lens, grating, splitter
// and dichroic through splitRule, detector, polarizer and wave plate through
// filterRule); interact.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

#include "model/element.h"
#include "model/units.h"
#include "optics/child_ray.h"
#include "optics/interactions.h"
#include "optics/spectrum.h"
#include "optics/trace_sink.h"

inline double brightnessOf(float scale, double power) {
    return std::min(1.0, static_cast<double>(scale) * power);
}

// An axis looks the same from both sides of a thin element.
inline double axisSeenFrom(double axisDeg, double du) {
    return du >= 0 ? axisDeg : 180.0 - axisDeg;
}

[[gnu::always_inline]] inline double mirrorRule(TraceContext& ctx, const RayAtSurface& at) {
    const SurfaceHit& hit = at.hit;
    if (!(at.du * hit.nu + at.dv * hit.nv > 0)) return 0;  // the back of the substrate
    const LocalDir d = reflect(at.du, at.dv, hit.nu, hit.nv);
    return spawnRay(ctx, at,
                    {.du = d.du,
                     .dv = d.dv,
                     .power = at.frame.element->reflectivity * at.ray.power},
                    kMirrorJones);
}

[[gnu::always_inline]] inline double realLensRule(TraceContext& ctx, const RayAtSurface& at) {
    const SurfaceHit& hit = at.hit;
    if (hit.kind == HitLensRim) return 0;
    double nu = hit.nu, nv = hit.nv;
    if (hit.kind == HitLensRear) {
        nu = -nu;
        nv = -nv;
    }
    const Element& e = *at.frame.element;
    const double ng = refractiveIndex(e.nd, e.vd, at.ray.wavelength);
    double nIn = 1, nOut = ng;
    if (!(at.du * nu + at.dv * nv < 0)) {
        nIn = ng;
        nOut = 1;
        nu = -nu;
        nv = -nv;
    }
    const Refraction r = refract(at.du, at.dv, nu, nv, nIn / nOut);
    if (r.totalReflection) {
        // Total internal reflection keeps all the power.
        return spawnRay(ctx, at,
                        {.du = r.dir.du,
                         .dv = r.dir.dv,
                         .power = at.ray.power,
                         .orderTag = 1},
                        kMirrorJones);
    }
    return spawnRay(ctx, at,
                    {.du = r.dir.du,
                     .dv = r.dir.dv,
                     .power = e.surfT * at.ray.power,
                     .mediumIndex = nOut});
}

[[gnu::always_inline]] inline double idealLensRule(TraceContext& ctx, const RayAtSurface& at) {
    const Ray& r = at.ray;
    const ElementFrame& f = at.frame;
    const LensData& L = frameLensData(*ctx.lenses, f, r.wavelength);
    const double uEntry = at.hit.u;
    const double v = at.hit.v;
    double uExit = L.nodalRear, sigma = 1;
    if (!(at.du > 0)) {
        uExit = L.nodalFront;
        sigma = -1;
    }
    double q = at.dv / std::abs(at.du);
    double extra = std::abs(uExit - uEntry);
    if (std::isfinite(L.efl)) {
        q -= v / L.efl;
        extra -= v * v / (2 * L.efl);
    }
    // Between the nodal planes the ray runs parallel to the axis.
    RayAtSurface exit = at;
    exit.x = f.cx + uExit * f.ax + v * f.px;
    exit.y = f.cy + uExit * f.ay + v * f.py;
    const double t2 = f.element->surfT * f.element->surfT;
    // The limit bounds the stored segments, this inner one included.
    if (ctx.segments->size() < ctx.segmentLimit) {
        appendSegment(ctx, {at.x, at.y, exit.x, exit.y, static_cast<float>(r.wavelength),
                            static_cast<float>(brightnessOf(r.brightnessScale, t2 * r.power))});
    } else {
        markLimitReached(ctx);
    }
    return spawnRay(ctx, exit,
                    {.du = sigma,
                     .dv = q,
                     .power = t2 * r.power,
                     .skipId = f.id,
                     .extraPath = extra});
}

// Every propagating order of a grating; m: the matrix of each child.
template <class... Form>
[[gnu::always_inline]] inline double gratingOrders(TraceContext& ctx, const RayAtSurface& at,
                                                   double sgn, const Form&... m) {
    const Element& e = *at.frame.element;
    // eff holds orders 0..3; normalization keeps maxOrder there too.
    const int32_t maxOrder = std::min(e.maxOrder, 3);
    double total = 0;
    for (int32_t order = -maxOrder; order <= maxOrder; ++order) {
        const double eff = e.eff[order < 0 ? -order : order];
        if (!(eff > 0)) continue;
        const double g = order * at.ray.wavelength * 1e-6 * e.linesPerMm;
        const double sinOut = at.dv + g;
        if (!(std::abs(sinOut) < 1)) continue;  // does not propagate
        const double cosOut = std::sqrt(1 - sinOut * sinOut);
        total += spawnRay(ctx, at,
                          {.du = sgn * cosOut,
                           .dv = sinOut,
                           .power = eff * at.ray.power,
                           .orderTag = order,
                           .extraPath = at.hit.v * g},
                          m...);
    }
    return total;
}

[[gnu::always_inline]] inline double gratingRule(TraceContext& ctx, const RayAtSurface& at) {
    const bool reflective = at.frame.element->gratingReflective;
    if (reflective && at.du > 0) return 0;
    const double sgn = at.du >= 0 ? 1.0 : -1.0;
    if (reflective) return gratingOrders(ctx, at, -sgn, kMirrorJones);
    return gratingOrders(ctx, at, sgn);
}

// The reflected and the transmitted child of a thin plane (splitters and
// dichroics): reflection in the plane u = 0 turns only du around.
template <class Reflect, class... Transmit>
[[gnu::always_inline]] inline double splitRule(TraceContext& ctx, const RayAtSurface& at,
                                               double reflected, const Reflect& reflectJones,
                                               double transmitted,
                                               const Transmit&... transmitJones) {
    double total = spawnRay(ctx, at,
                            {.du = -at.du,
                             .dv = at.dv,
                             .power = reflected * at.ray.power,
                             .orderTag = 1},
                            reflectJones);
    total += spawnRay(ctx, at,
                      {.du = at.du, .dv = at.dv, .power = transmitted * at.ray.power},
                      transmitJones...);
    return total;
}

[[gnu::always_inline]] inline double splitterRule(TraceContext& ctx, const RayAtSurface& at) {
    const Element& e = *at.frame.element;
    if (e.polarizing)
        return splitRule(ctx, at, 1, pbsReflectJones(at.du), 1, kPbsTransmitJones);
    return splitRule(ctx, at, e.splitR, splitterReflectJones(at.du),
                     std::max(0.0, 1 - e.splitR - e.splitLoss));
}

[[gnu::always_inline]] inline double dichroicRule(TraceContext& ctx, const RayAtSurface& at) {
    const Element& e = *at.frame.element;
    const double wl = at.ray.wavelength;
    bool inBand = false;
    for (const auto& band : e.bands) {
        if (band.first <= wl && wl <= band.second) {
            inBand = true;
            break;
        }
    }
    double rho, tau;
    if (inBand) {
        rho = e.bandR;
        tau = (1 - e.bandR) / 2;
    } else {
        tau = e.passT;
        rho = (1 - e.passT) / 2;
    }
    return splitRule(ctx, at, rho, splitterReflectJones(at.du), tau);
}

[[gnu::always_inline]] inline double detectorRule(TraceContext& ctx, const RayAtSurface& at) {
    if (!(at.du < 0)) return 0;  // the back of the housing
    const Ray& r = at.ray;
    addDetectorHit(ctx, at.frame.slot,
                   {.pos = at.hit.v,
                    .wavelength = r.wavelength,
                    .power = r.power,
                    .sourceId = r.sourceId,
                    .sampleIndex = r.sampleIndex,
                    .rayHash = r.rayHash,
                    .powerPerWeight = r.power / r.sampleWeight,
                    .pathHash = r.pathHash,
                    .rayIndex = r.rayIndex,
                    .subBeam = r.subBeam,
                    .opticalPath = at.opticalPath,
                    .pathSlope = r.mediumIndex * at.dv,
                    .jones = rayJones(r)});
    return r.power;
}

// Polarizers and wave plates: one child straight on through the matrix m;
// the element is not met again by it. m may be the identity or diagonal by
// its values, and is then taken as such.
[[gnu::always_inline]] inline double filterRule(TraceContext& ctx, const RayAtSurface& at,
                                                const Jones& m) {
    const ChildRay child{
        .du = at.du, .dv = at.dv, .power = at.ray.power, .skipId = at.frame.id};
    if (m.m01 == 0.0 && m.m10 == 0.0) {
        if (m.m00 == 1.0 && m.m11 == 1.0) return spawnRay(ctx, at, child);
        return spawnRay(ctx, at, child, DiagonalJones{m.m00, m.m11});
    }
    return spawnRay(ctx, at, child, m);
}

// Runs the element's interaction for the ray meeting it. Returns the total
// power of the children. The stack must have room for kMostChildren rays.
[[gnu::always_inline]] inline double interact(TraceContext& ctx, const RayAtSurface& at) {
    const Element& e = *at.frame.element;
    switch (at.frame.type) {
        case Mirror:
            return mirrorRule(ctx, at);
        case Lens:
            if (at.hit.kind == HitIdealLens) return idealLensRule(ctx, at);
            return realLensRule(ctx, at);
        case Grating:
            return gratingRule(ctx, at);
        case BeamSplitter:
            return splitterRule(ctx, at);
        case Dichroic:
            return dichroicRule(ctx, at);
        case Detector:
            return detectorRule(ctx, at);
        case Polarizer:
            return filterRule(ctx, at,
                              jonesRotated(axisSeenFrom(e.axisDeg, at.du), std::sqrt(e.polT),
                                           std::sqrt(e.polT * e.extinction)));
        case WavePlate: {
            const double delta = 2 * kPi * e.retardWaves * e.designWl / at.ray.wavelength;
            return filterRule(ctx, at,
                              jonesRotated(axisSeenFrom(e.axisDeg, at.du), 1,
                                           std::polar(1.0, delta)));
        }
        default:
            // Apertures, beam blocks and elements of unknown type absorb.
            return 0;
    }
}
