/*
 * Turns an element's stored position, angle, piston and shape into bench geometry, and a lens's
 * radii and glass into focal lengths and nodal points. The conversions between local and bench
 * coordinates start from the body centre, which for a lens anchored at a nodal point depends on
 * the lens optics. Results are computed afresh on each call, so edits to an element take effect at
 * once. Only the focal length solver changes its element, by scaling the radii and then
 * normalizing.
 */
#include "optics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/normalize.h"
#include "model/units.h"
#include "optics/spectrum.h"

namespace {

constexpr double kAfocalPower = 1e-12;

// A hand-entered nodal point that is not a number would move the body off the
// bench; it counts as the lens centre instead.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// Unit axes: a points along the element's angle and p is a turned by +90 degrees, so angle 0 gives
// (1, 0) and (0, 1).
ElementAxes elementAxes(const Element& e) {
    const double rad = e.angle * kPi / 180;
    const double c = std::cos(rad);
    const double s = std::sin(rad);
    return {c, s, -s, c};
}

LensData lensData(const Element& lens, double wavelength) {
    double c1 = 0, c2 = 0;
    lensCurvatures(lens, c1, c2);
    const double t = lens.thickness;
    const double n = refractiveIndex(lens.nd, lens.vd, wavelength);
    // Thick-lens power with signed curvatures. Radii of 100, thickness 5 and n = 1.5168 on a
    // biconvex lens give c1 = 0.01, c2 = -0.01, a power of about 0.01025 and a focal length near
    // 97.6 mm.
    const double power = (n - 1) * ((n - 1) * t * c1 * c2 / n + c1 - c2);

    LensData d;
    // Dividing by a vanishing power would blow up the principal planes, so they are put on the
    // faces, which keeps the nodal points and the body centre finite.
    if (std::abs(power) < kAfocalPower) {
        const double inf = std::numeric_limits<double>::infinity();
        d.efl = d.bfl = d.ffl = inf;
        d.principalFront = -t / 2;
        d.principalRear = t / 2;
    } else {
        d.efl = 1 / power;
        // Principal planes are measured from the lens centre, bfl and ffl from the faces. The
        // biconvex lens above gets planes at about -0.84 and +0.84.
        const double delta = -d.efl * (n - 1) * t;
        d.bfl = d.efl + delta * c1 / n;
        d.ffl = d.efl - delta * c2 / n;
        d.principalRear = t / 2 + delta * c1 / n;
        d.principalFront = -t / 2 + delta * c2 / n;
    }
    if (lens.manualNodal) {
        d.nodalFront = finiteOrZero(lens.nodal1);
        d.nodalRear = finiteOrZero(lens.nodal2);
    } else {
        d.nodalFront = d.principalFront;
        d.nodalRear = d.principalRear;
    }
    d.edgeThickness = lensEdgeThickness(lens);
    d.glassIndex = n;
    return d;
}

BenchVec pistonOffset(const Element& e) {
    const ElementAxes a = elementAxes(e);
    const double d = e.piston_um * 0.001;
    return {d * a.ax, d * a.ay};
}

BenchVec bodyCentre(const Element& e) {
    const ElementAxes a = elementAxes(e);
    double along = e.piston_um * 0.001;
    // The stored position marks the nodal point, so the body shifts back by that point's offset: a
    // rear nodal point at +0.84 puts the centre 0.84 mm behind it. The fixed reference wavelength
    // keeps the body in place whatever light is traced.
    if (e.type == Lens && e.anchor != AnchorCentre) {
        const LensData d = lensData(e, referenceWavelength);
        along -= e.anchor == AnchorFrontNodal ? d.nodalFront : d.nodalRear;
    }
    return {e.x + along * a.ax, e.y + along * a.ay};
}

void bodyExtent(const Element& e, double& uMin, double& uMax, double& halfWidth) {
    const double h = e.size / 2;
    halfWidth = h;
    uMin = -1;
    uMax = 1;
    switch (e.type) {
        case Source:
            if (e.srcKind == SourcePoint) {
                uMin = -5, uMax = 5, halfWidth = 5;
            } else if (e.srcKind == SourceDiffuseArea) {
                uMin = -4, uMax = 0;
            } else if (e.srcKind == SourceLaser) {
                uMin = -40, uMax = 0, halfWidth = std::max(8.0, h + 2);
            } else {
                uMin = -22, uMax = 0, halfWidth = h + 3;
            }
            break;
        case Mirror: {
            double k = 0;
            const double c = mirrorSurface(e, k);
            const double s = conicSag(c, k, h);
            uMin = std::min(s, 0.0) - 4;  // substrate behind the face
            uMax = std::max(s, 0.0);
            break;
        }
        case Lens: {
            double c1 = 0, c2 = 0;
            lensCurvatures(e, c1, c2);
            const double t = e.thickness;
            // A front face that curves inwards has its rim outermost, a bulging one its vertex;
            // taking the minimum covers both.
            uMin = std::min(conicSag(c1, 0, h) - t / 2, -t / 2);
            uMax = std::max(conicSag(c2, 0, h) + t / 2, t / 2);
            break;
        }
        case Grating:
            if (e.gratingReflective) uMin = -4;
            break;
        case BeamSplitter:
            if (e.cube) uMin = -h, uMax = h;
            break;
        case Detector:
            uMin = -7, uMax = 0, halfWidth = h + 2;  // housing behind the face
            break;
        case BeamBlock:
            uMin = -2, uMax = 2;
            break;
        case Polarizer:
        case WavePlate:
            uMin = -1.5, uMax = 1.5;
            break;
        default:
            break;
    }
}

BenchVec localToWorld(const Element& e, double u, double v) {
    const BenchVec c = bodyCentre(e);
    const ElementAxes a = elementAxes(e);
    return {c.x + u * a.ax + v * a.px, c.y + u * a.ay + v * a.py};
}

// Inverse of localToWorld: the axes are orthonormal, so two dot products undo the rotation.
BenchVec worldToLocal(const Element& e, double x, double y) {
    const BenchVec c = bodyCentre(e);
    const ElementAxes a = elementAxes(e);
    const double dx = x - c.x;
    const double dy = y - c.y;
    return {dx * a.ax + dy * a.ay, dx * a.px + dy * a.py};
}

// The sign of the target is ignored, because the lens shape decides it: -50 on a biconvex lens
// aims for +50.
void setFocalLength(Element& lens, double target) {
    // A target that is not a finite number would scale the radii to nonsense.
    if (lens.type != Lens || target == 0 || !std::isfinite(target)) return;
    const double magnitude = std::abs(target);
    bool diverging = lens.lShape == LensBiconcave || lens.lShape == LensPlanoConcave;
    if (lens.lShape == LensMeniscus) diverging = lensData(lens, referenceWavelength).efl < 0;
    const double wanted = diverging ? -magnitude : magnitude;

    // Focal length scales with the radii only while thickness is negligible, so the scaling is
    // repeated until the factor settles at 1.
    for (int i = 0; i < 40; ++i) {
        const double f = lensData(lens, referenceWavelength).efl;
        // An afocal meniscus gives no ratio to scale by; halving r1 alone unbalances the faces.
        if (!std::isfinite(f) || f == 0) {
            lens.r1 *= 0.5;
            continue;
        }
        const double e = wanted / f;
        if (e <= 0) break;
        lens.r1 *= e;
        lens.r2 *= e;
        if (std::abs(e - 1) < 1e-10) break;
    }
    // Clamping can move the result off the target: a 25.4 mm lens keeps radii of at least 12.954
    // mm.
    normalizeElement(lens);
}
