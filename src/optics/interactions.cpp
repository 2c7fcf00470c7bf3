// The interaction rule of every element type, and spawnRay.
#include "optics/interactions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "optics/geometry.h"
#include "optics/spectrum.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

double brightnessOf(float scale, double power) {
    return std::min(1.0, static_cast<double>(scale) * power);
}

// An axis looks the same from both sides of a thin element.
double axisSeenFrom(double axisDeg, double du) { return du >= 0 ? axisDeg : 180.0 - axisDeg; }

double mirrorRule(TraceContext& ctx, const Ray& r, const ElementFrame& f, const SurfaceHit& hit,
                  double du, double dv, double hx, double hy, double opl) {
    const double dn = du * hit.nu + dv * hit.nv;
    if (!(dn > 0)) return 0;  // the back of the substrate
    return spawnRay(ctx, r, f, hx, hy, du - 2 * dn * hit.nu, dv - 2 * dn * hit.nv,
                    f.element->reflectivity * r.power, -1, 0, jonesMirror(), 0, 0, opl);
}

double realLensRule(TraceContext& ctx, const Ray& r, const ElementFrame& f, const SurfaceHit& hit,
                    double du, double dv, double hx, double hy, double opl) {
    if (hit.kind == HitLensRim) return 0;
    double nu = hit.nu, nv = hit.nv;
    if (hit.kind == HitLensRear) {
        nu = -nu;
        nv = -nv;
    }
    const Element& e = *f.element;
    const double ng = refractiveIndex(e.nd, e.vd, r.wavelength);
    double nIn = 1, nOut = ng;
    if (!(du * nu + dv * nv < 0)) {
        nIn = ng;
        nOut = 1;
        nu = -nu;
        nv = -nv;
    }
    const double dn = du * nu + dv * nv;
    const double eta = nIn / nOut;
    const double cosI = -dn;
    const double k = 1 - eta * eta * (1 - cosI * cosI);
    if (k < 0) {
        // Total internal reflection keeps all the power.
        return spawnRay(ctx, r, f, hx, hy, du - 2 * dn * nu, dv - 2 * dn * nv, r.power, -1, 1,
                        jonesMirror(), 0, 0, opl);
    }
    const double a = eta * cosI - std::sqrt(k);
    return spawnRay(ctx, r, f, hx, hy, eta * du + a * nu, eta * dv + a * nv, e.surfT * r.power, -1,
                    0, Jones{}, 0, nOut, opl);
}

double idealLensRule(TraceContext& ctx, const Ray& r, ElementFrame& f, const SurfaceHit& hit,
                     double du, double dv, double hx, double hy, double opl) {
    const LensData& L = frameLensData(f, r.wavelength);
    const double uEntry = hit.u;
    const double v = hit.v;
    double uExit = L.nodalRear, sigma = 1;
    if (!(du > 0)) {
        uExit = L.nodalFront;
        sigma = -1;
    }
    double q = dv / std::abs(du);
    double extra = std::abs(uExit - uEntry);
    if (std::isfinite(L.efl)) {
        q -= v / L.efl;
        extra -= v * v / (2 * L.efl);
    }
    // Between the nodal planes the ray runs parallel to the axis.
    const double xx = f.cx + uExit * f.ax + v * f.px;
    const double xy = f.cy + uExit * f.ay + v * f.py;
    const double t2 = f.element->surfT * f.element->surfT;
    std::vector<RaySegment>& segs = ctx.result->segments;
    // The limit bounds the stored segments, this inner one included.
    if (segs.size() < static_cast<size_t>(std::max(0, ctx.segmentLimit))) {
        appendSegment(ctx, {hx, hy, xx, xy, static_cast<float>(r.wavelength),
                            static_cast<float>(brightnessOf(r.brightnessScale, t2 * r.power))});
    } else {
        ctx.result->limitReached = true;
    }
    return spawnRay(ctx, r, f, xx, xy, sigma, q, t2 * r.power, f.id, 0, Jones{}, extra, 0, opl);
}

double gratingRule(TraceContext& ctx, const Ray& r, const ElementFrame& f, const SurfaceHit& hit,
                   double du, double dv, double hx, double hy, double opl) {
    const Element& e = *f.element;
    const bool reflective = e.gratingReflective;
    if (reflective && du > 0) return 0;
    double sgn = du >= 0 ? 1.0 : -1.0;
    if (reflective) sgn = -sgn;
    const Jones m = reflective ? jonesMirror() : Jones{};
    // eff holds orders 0..3; normalization keeps maxOrder there too.
    const int32_t maxOrder = std::min(e.maxOrder, 3);
    double total = 0;
    for (int32_t order = -maxOrder; order <= maxOrder; ++order) {
        const double eff = e.eff[order < 0 ? -order : order];
        if (!(eff > 0)) continue;
        const double g = order * r.wavelength * 1e-6 * e.linesPerMm;
        const double sinOut = dv + g;
        if (!(std::abs(sinOut) < 1)) continue;  // does not propagate
        const double cosOut = std::sqrt(1 - sinOut * sinOut);
        total += spawnRay(ctx, r, f, hx, hy, sgn * cosOut, sinOut, eff * r.power, -1, order, m,
                          hit.v * g, 0, opl);
    }
    return total;
}

double splitterRule(TraceContext& ctx, const Ray& r, const ElementFrame& f, double du, double dv,
                    double hx, double hy, double opl) {
    const Element& e = *f.element;
    double total = 0;
    if (e.polarizing) {
        total += spawnRay(ctx, r, f, hx, hy, -du, dv, r.power, -1, 1, jonesPbsReflect(du), 0, 0,
                          opl);
        total += spawnRay(ctx, r, f, hx, hy, du, dv, r.power, -1, 0, jonesPbsTransmit(), 0, 0, opl);
    } else {
        total += spawnRay(ctx, r, f, hx, hy, -du, dv, e.splitR * r.power, -1, 1,
                          jonesSplitterReflect(du), 0, 0, opl);
        const double t = std::max(0.0, 1 - e.splitR - e.splitLoss);
        total += spawnRay(ctx, r, f, hx, hy, du, dv, t * r.power, -1, 0, Jones{}, 0, 0, opl);
    }
    return total;
}

double dichroicRule(TraceContext& ctx, const Ray& r, const ElementFrame& f, double du, double dv,
                    double hx, double hy, double opl) {
    const Element& e = *f.element;
    const double wl = r.wavelength;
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
    double total = spawnRay(ctx, r, f, hx, hy, -du, dv, rho * r.power, -1, 1,
                            jonesSplitterReflect(du), 0, 0, opl);
    total += spawnRay(ctx, r, f, hx, hy, du, dv, tau * r.power, -1, 0, Jones{}, 0, 0, opl);
    return total;
}

double detectorRule(TraceContext& ctx, const Ray& r, const ElementFrame& f, const SurfaceHit& hit,
                    double du, double dv, double opl) {
    if (!(du < 0)) return 0;  // the back of the housing
    std::vector<DetectorHit>& hits =
        f.hits ? *f.hits : ctx.result->detectorHits[f.id];
    DetectorHit d;
    d.pos = hit.v;
    d.wavelength = r.wavelength;
    d.power = r.power;
    d.sourceId = r.sourceId;
    d.sampleIndex = r.sampleIndex;
    d.rayHash = r.rayHash;
    d.powerPerWeight = r.power / r.sampleWeight;
    d.pathHash = r.pathHash;
    d.rayIndex = r.rayIndex;
    d.subBeam = r.subBeam;
    d.opticalPath = opl;
    d.pathSlope = r.mediumIndex * dv;
    d.jones = r.jones;
    hits.push_back(d);
    ctx.result->onDetectors += r.power;
    return r.power;
}

}  // namespace

Jones jonesRotated(double alphaDeg, Complex d, Complex e) {
    const double a = alphaDeg * kDegToRad;
    const double c = std::cos(a), s = std::sin(a);
    Jones m;
    m.m00 = d * (c * c) + e * (s * s);
    m.m11 = d * (s * s) + e * (c * c);
    m.m01 = (d - e) * (c * s);
    m.m10 = m.m01;
    return m;
}

void appendSegment(TraceContext& ctx, const RaySegment& segment) {
    std::vector<RaySegment>& segs = ctx.result->segments;
    if (segs.size() == segs.capacity()) {
        const size_t limit = static_cast<size_t>(std::max(0, ctx.segmentLimit));
        segs.reserve(std::max(segs.size() + 1, std::min(limit, 2 * segs.capacity())));
    }
    segs.push_back(segment);
}

Jones jonesMirror() { return {Complex(1, 0), Complex(0, 0), Complex(0, 0), Complex(-1, 0)}; }

Jones jonesSplitterReflect(double du) {
    const double s = du >= 0 ? -1.0 : 1.0;
    return {Complex(s, 0), Complex(0, 0), Complex(0, 0), Complex(-s, 0)};
}

Jones jonesPbsReflect(double du) {
    const double s = du >= 0 ? -1.0 : 1.0;
    return {Complex(0, 0), Complex(0, 0), Complex(0, 0), Complex(-s, 0)};
}

Jones jonesPbsTransmit() { return {Complex(1, 0), Complex(0, 0), Complex(0, 0), Complex(0, 0)}; }

double spawnRay(TraceContext& ctx, const Ray& parent, const ElementFrame& frame, double hx,
                double hy, double du, double dv, double power, int32_t skipId, int32_t orderTag,
                const Jones& m, double extraPath, double newIndex, double opl) {
    if (!(power > 0)) return 0;
    // Most elements act diagonally (mirrors, splitters, plain transmission);
    // scaling the rows equals the full product but for the signs of zeros.
    Jones j;
    const Jones& pj = parent.jones;
    if (m.m00 == 1.0 && m.m11 == 1.0 && m.m01 == 0.0 && m.m10 == 0.0) {
        j = pj;  // plain transmission
    } else if (m.m01 == 0.0 && m.m10 == 0.0) {
        j.m00 = cmul(m.m00, pj.m00);
        j.m01 = cmul(m.m00, pj.m01);
        j.m10 = cmul(m.m11, pj.m10);
        j.m11 = cmul(m.m11, pj.m11);
    } else {
        j = m * pj;
    }
    const double d = transmittedShare(j, parent.coherency);
    if (!(d > 1e-14)) return 0;

    Ray& child = ctx.stack->emplace_back(parent);
    child.x = hx;
    child.y = hy;
    double wx = du * frame.ax + dv * frame.px;
    double wy = du * frame.ay + dv * frame.py;
    normalizeOrUnitX(wx, wy);
    child.dx = wx;
    child.dy = wy;
    child.power = power * d;
    child.jones = j * (1.0 / std::sqrt(d));
    child.opticalPath = opl + extraPath;
    if (newIndex > 0) child.mediumIndex = newIndex;
    child.interactions = parent.interactions + 1;
    child.skipId = skipId;
    child.rayHash = hashStep(parent.rayHash, frame.id, orderTag);
    child.pathHash = hashStep(parent.pathHash, frame.id, orderTag);
    return power * d;
}

double interact(TraceContext& ctx, const Ray& r, ElementFrame& f, const SurfaceHit& hit, double du,
                double dv, double hx, double hy, double opl) {
    const Element& e = *f.element;
    switch (f.type) {
        case Mirror:
            return mirrorRule(ctx, r, f, hit, du, dv, hx, hy, opl);
        case Lens:
            if (hit.kind == HitIdealLens) return idealLensRule(ctx, r, f, hit, du, dv, hx, hy, opl);
            return realLensRule(ctx, r, f, hit, du, dv, hx, hy, opl);
        case Grating:
            return gratingRule(ctx, r, f, hit, du, dv, hx, hy, opl);
        case BeamSplitter:
            return splitterRule(ctx, r, f, du, dv, hx, hy, opl);
        case Dichroic:
            return dichroicRule(ctx, r, f, du, dv, hx, hy, opl);
        case Detector:
            return detectorRule(ctx, r, f, hit, du, dv, opl);
        case Polarizer: {
            const Jones m = jonesRotated(axisSeenFrom(e.axisDeg, du), std::sqrt(e.polT),
                                         std::sqrt(e.polT * e.extinction));
            return spawnRay(ctx, r, f, hx, hy, du, dv, r.power, f.id, 0, m, 0, 0, opl);
        }
        case WavePlate: {
            const double delta =
                2 * std::numbers::pi * e.retardWaves * e.designWl / r.wavelength;
            const Jones m = jonesRotated(axisSeenFrom(e.axisDeg, du), 1, std::polar(1.0, delta));
            return spawnRay(ctx, r, f, hx, hy, du, dv, r.power, f.id, 0, m, 0, 0, opl);
        }
        default:
            // Apertures, beam blocks and elements of unknown type absorb.
            return 0;
    }
}
