// Field ranges, the glass catalogue and the conic surface shapes.
#include "model/normalize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/element_fields.h"

namespace {

// Positions and nodal points have no range of their own; a finite but
// absurd value (1e300 from a file) would overflow the tracer's squares, so
// they are held to the same 10 km that bounds the radii.
constexpr double kFarMm = 1e7;

// Closed-range clamp that also settles NaN: a NaN (from a "nan" text in a
// layout file) becomes the lower bound, so no field stays non-finite.
double clampRange(double v, double lo, double hi) {
    if (std::isnan(v)) return lo;
    return std::max(lo, std::min(hi, v));
}

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(hi, v)); }

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// Resets a non-finite value in a field the type rules did not touch: a
// number to its base default, a list entry to the low end of its range.
void sweepNonFinite(Element& e) {
    static const Element defaults{};
    for (const ElementField& field : kElementFields) {
        switch (field.kind) {
        case FieldKind::Double:
            if (!std::isfinite(e.*field.d)) e.*field.d = defaults.*field.d;
            break;
        case FieldKind::Eff:
            for (double& v : e.eff)
                if (!std::isfinite(v)) v = clampRange(v, 0, 1);
            break;
        case FieldKind::Lines:
            for (double& l : e.lines)
                if (!std::isfinite(l)) l = clampRange(l, 200, 2000);
            break;
        case FieldKind::Bands:
            for (auto& b : e.bands) {
                if (!std::isfinite(b.first)) b.first = clampRange(b.first, 200, 2000);
                if (!std::isfinite(b.second)) b.second = clampRange(b.second, 200, 2000);
            }
            break;
        case FieldKind::Int:
        case FieldKind::Bool:
        case FieldKind::Name: break;
        }
    }
}

// An angle a hair above -180 prints as "-180" with ten digits and would read
// back as +180; store it as 180 so that the saved text reads back unchanged.
double reduceAngle(double a) {
    if (!std::isfinite(a)) return 0;
    double r = std::fmod(a, 360.0);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    if (r < -179.9999999) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", r);
        if (std::strtod(buf, nullptr) <= -180) r = 180;
    }
    return r;
}

void normalizeSource(Element& e) {
    e.wavelength = clampRange(e.wavelength, 200, 2000);
    e.bbMin = clampRange(e.bbMin, 180, 2000);
    e.bbMax = clampRange(e.bbMax, e.bbMin + 1, 2001);
    e.colorTemp = clampRange(e.colorTemp, 1000, 12000);
    if (e.specKind < SpectrumSingle || e.specKind > SpectrumFluorescent) e.specKind = SpectrumSingle;
    e.bbSamples = clampInt(e.bbSamples, 2, 41);
    e.power_mW = clampRange(e.power_mW, 0, 1e9);
    e.rays = clampInt(e.rays, 1, 2001);
    e.spreadDeg = clampRange(e.spreadDeg, 0, 360);
    e.divergence_mrad = clampRange(e.divergence_mrad, 0, 500);
    e.coherenceLen = clampRange(e.coherenceLen, 0.0001, 1e7);
    e.polAngle = clampRange(e.polAngle, -360, 360);
    if (e.polKind < PolUnpolarized || e.polKind > PolLeftCircular) e.polKind = PolUnpolarized;
    for (double& l : e.lines) l = clampRange(l, 200, 2000);
}

void normalizeMirror(Element& e, double h) {
    e.reflectivity = clampRange(e.reflectivity, 0, 1);
    e.conic = clampRange(e.conic, -50, 50);
    if (e.mShape == MirrorHyperbolic && e.conic > -1.001) e.conic = -1.001;
    double k = 0;
    mirrorSurface(e, k);
    double least = 1;
    if (1 + k > 0) least = std::max(1.0, 1.02 * h * std::sqrt(1 + k));
    e.roc = clampRange(e.roc, least, 1e7);
}

void normalizeLens(Element& e, double h) {
    e.r1 = clampRange(e.r1, 1.02 * h, 1e7);
    e.r2 = clampRange(e.r2, 1.02 * h, 1e7);
    e.thickness = clampRange(e.thickness, 0.1, 200);
    e.nd = clampRange(e.nd, 1.01, 4);
    e.vd = clampRange(e.vd, 5, 200);
    e.surfT = clampRange(e.surfT, 0, 1);
    const auto& glasses = glassCatalogue();
    const int32_t last = static_cast<int32_t>(glasses.size()) - 1;
    e.material = clampInt(e.material, 0, last);
    if (e.material < last) {
        e.nd = glasses[e.material].nd;
        e.vd = glasses[e.material].vd;
    }
    e.nodal1 = clampRange(finiteOrZero(e.nodal1), -kFarMm, kFarMm);
    e.nodal2 = clampRange(finiteOrZero(e.nodal2), -kFarMm, kFarMm);
    const double edge = lensEdgeThickness(e);
    if (edge < 0.5) e.thickness = std::min(200.0, e.thickness + (0.5 - edge));
}

void normalizeGrating(Element& e) {
    e.linesPerMm = clampRange(e.linesPerMm, 1, 5000);
    e.maxOrder = clampInt(e.maxOrder, 1, 3);
    for (double& f : e.eff) f = clampRange(f, 0, 1);
    // Zero order plus both signs of orders 1..3 carry at most all the light.
    // The small tolerance absorbs the ten-digit rounding of a saved file:
    // without it, every reload would divide again and creep the values down.
    const double s = e.eff[0] + 2 * (e.eff[1] + e.eff[2] + e.eff[3]);
    if (s > 1 + 1e-9)
        for (double& f : e.eff) f /= s;
}

void normalizeDichroic(Element& e) {
    e.bandR = clampRange(e.bandR, 0, 1);
    e.passT = clampRange(e.passT, 0, 1);
    for (auto& b : e.bands) {
        b.first = clampRange(b.first, 200, 2000);
        b.second = clampRange(b.second, 200, 2000);
        if (b.first > b.second) std::swap(b.first, b.second);
    }
}

}  // namespace

const std::vector<Glass>& glassCatalogue() {
    static const std::vector<Glass> glasses = {
        {"N-BK7", 1.5168, 64.17},         {"Fused silica", 1.4585, 67.82},
        {"N-SF11", 1.78472, 25.68},       {"N-SF10", 1.72828, 28.53},
        {"N-LAK22", 1.65113, 55.89},      {"CaF2", 1.43384, 94.99},
        {"PMMA (acrylic)", 1.4918, 57.4}, {"Polycarbonate", 1.5855, 29.9},
        {"Custom", 1.5, 60.0},
    };
    return glasses;
}

double lensCurvatures(const Element& e, double& c1, double& c2) {
    const double r1 = std::max(1e-6, e.r1);
    const double r2 = std::max(1e-6, e.r2);
    const double p1 = 1.0 / r1;
    const double p2 = 1.0 / r2;
    switch (e.lShape) {
    case LensBiconvex: c1 = p1; c2 = -p2; break;
    case LensBiconcave: c1 = -p1; c2 = p2; break;
    case LensPlanoConvex: c1 = p1; c2 = 0; break;
    case LensPlanoConcave: c1 = -p1; c2 = 0; break;
    default: c1 = p1; c2 = p2; break;  // meniscus
    }
    return r1;
}

double mirrorSurface(const Element& e, double& k) {
    if (e.mShape == MirrorFlat) {
        k = 0;
        return 0;
    }
    const double c = 1.0 / std::max(1e-6, e.roc);
    switch (e.mShape) {
    case MirrorParabolic: k = -1; break;
    case MirrorHyperbolic:
    case MirrorCustomConic: k = e.conic; break;
    default: k = 0; break;  // spherical
    }
    return e.concave ? c : -c;
}

double conicSag(double c, double k, double r) {
    if (c == 0) return 0;
    double s = 1 - (1 + k) * c * c * r * r;
    if (!(s > 0)) s = 0;  // beyond the conic's reach (or NaN): hold the rim value
    return c * r * r / (1 + std::sqrt(s));
}

double lensEdgeThickness(const Element& e) {
    double c1 = 0, c2 = 0;
    lensCurvatures(e, c1, c2);
    const double t = e.thickness;
    const double h = e.size / 2;
    return (t / 2 + conicSag(c2, 0, h)) - (conicSag(c1, 0, h) - t / 2);
}

void normalizeElement(Element& e) {
    e.x = clampRange(finiteOrZero(e.x), -kFarMm, kFarMm);
    e.y = clampRange(finiteOrZero(e.y), -kFarMm, kFarMm);
    e.angle = reduceAngle(e.angle);
    e.size = clampRange(e.size, 0.1, 500);
    e.piston_um = clampRange(finiteOrZero(e.piston_um), -10000, 10000);

    if (e.type >= 0 && e.type < kElementTypeCount) {
        const double h = e.size / 2;
        switch (e.type) {
        case Source: normalizeSource(e); break;
        case Mirror: normalizeMirror(e, h); break;
        case Lens: normalizeLens(e, h); break;
        case Grating: normalizeGrating(e); break;
        case BeamSplitter:
            e.splitR = clampRange(e.splitR, 0, 1);
            e.splitLoss = clampRange(e.splitLoss, 0, 1 - e.splitR);
            break;
        case Dichroic: normalizeDichroic(e); break;
        case Detector:
            e.pixels = clampInt(e.pixels, 8, 4096);
            e.responsivity = clampRange(e.responsivity, 0, 100);
            break;
        case Aperture: e.opening = clampRange(e.opening, 0, e.size); break;
        case BeamBlock: break;
        case Polarizer:
            e.polT = clampRange(e.polT, 0, 1);
            e.extinction = clampRange(e.extinction, 0, 1);
            e.axisDeg = clampRange(e.axisDeg, -360, 360);
            break;
        case WavePlate:
            e.retardWaves = clampRange(e.retardWaves, 0, 100);
            e.designWl = clampRange(e.designWl, 200, 2000);
            e.axisDeg = clampRange(e.axisDeg, -360, 360);
            break;
        }
    }
    // Fields a type leaves alone (and every field of an unknown type) are
    // kept, except that a non-finite value returns to its base default.
    sweepNonFinite(e);
}
