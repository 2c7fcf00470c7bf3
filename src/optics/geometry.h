// Geometry derived from an element record: its frame (axis, across
// direction, body centre), the outline of its body, and the thick-lens
// figures of a lens. Used by the tracer, the canvas and the properties panel.
#pragma once

#include <cmath>

#include "model/element.h"

// Wavelength of the lens figures shown to the user, of lens placement and of
// setFocalLength (nm). Tracing uses each ray's own wavelength.
constexpr double referenceWavelength = 587.56;

// A point or vector on the bench, millimetres.
struct BenchVec {
    double x = 0;
    double y = 0;
};

// Scales (x, y) to unit length; a zero vector becomes (1, 0), the direction
// the tracer falls back to for rays and normals alike.
inline void normalizeOrUnitX(double& x, double& y) {
    const double len = std::sqrt(x * x + y * y);
    if (len > 0) {
        x /= len;
        y /= len;
    } else {
        x = 1;
        y = 0;
    }
}

// Axis a = (cos angle, sin angle) and across direction p = a turned 90 deg
// counter-clockwise. Local u runs along a, v along p.
struct ElementAxes {
    double ax = 1;
    double ay = 0;
    double px = 0;
    double py = 1;
};
ElementAxes elementAxes(const Element& e);

// Thick-lens figures at one wavelength; axial positions are measured along
// +u from the lens centre. Focal lengths are +inf for an afocal lens.
struct LensData {
    double efl = 0;
    double bfl = 0;  // from the rear vertex
    double ffl = 0;  // from the front vertex
    double principalFront = 0;
    double principalRear = 0;
    double nodalFront = 0;  // nodal1 when manualNodal, else principalFront
    double nodalRear = 0;   // nodal2 when manualNodal, else principalRear
    double edgeThickness = 0;
    double glassIndex = 1;
};

// Cheap and allocation-free: the tracer calls it per ideal-lens surface test.
LensData lensData(const Element& lens, double wavelength);

// World point of the body centre: (x, y) plus the piston offset, and for a
// lens anchored at a nodal point, shifted so that (x, y) names that point.
BenchVec bodyCentre(const Element& e);

// World vector of the fine axial offset piston_um.
BenchVec pistonOffset(const Element& e);

// Body outline in the element frame: uMin..uMax along the axis, +-halfWidth
// across it.
void bodyExtent(const Element& e, double& uMin, double& uMax, double& halfWidth);

// Frame transforms about the body centre.
BenchVec localToWorld(const Element& e, double u, double v);
BenchVec worldToLocal(const Element& e, double x, double y);  // returns (u, v)

// Rescales a lens's radii until its focal length at the reference wavelength
// reaches target (negative for the diverging shapes), then normalizes it.
// Does nothing for other elements or a zero target.
void setFocalLength(Element& lens, double target);
