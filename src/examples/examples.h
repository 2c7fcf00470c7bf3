// The built-in example benches: seven small working set-ups built in code,
// plus the element builders and the grating aim they are made from.
#pragma once

#include <optional>

#include "model/element.h"

// A direction in an element's own frame (u along its axis, v across it).
struct LocalDirection {
    double u = 0;
    double v = 0;
};

int exampleCount();
// Name of example `index`; indices outside 0..5 name the last example.
const char* exampleName(int index);
// A fresh bench; indices 0 to 5 give their example, any other the last one.
Bench buildExample(int index);

// Direction of diffraction order `order` leaving a grating for a ray arriving
// along the local direction (du, dv); none when the order does not propagate.
std::optional<LocalDirection> gratingDirection(LocalDirection in, int order, double wavelength,
                                               double linesPerMm, bool reflective);

// Lens of the given shape, diameter and thickness (mm) in N-BK7, its radii
// solved to the focal length at the reference wavelength.
Element exampleLens(int shape, double focalLength, double diameter, double thickness);
// A 512-pixel line sensor of the given width.
Element exampleDetector(double x, double y, double angle, double width);
// Concave mirror at (qx, qy) that images the point (ax, ay) to infinity in
// the direction of (bx, by).
Element aimedMirror(double qx, double qy, double ax, double ay, double bx, double by);

// Angle (degrees) of a reflection grating that sends the first order at
// 550 nm of a beam travelling along `beam` into the direction `target` (both
// unit vectors); 0 when no angle lets the first order propagate.
double searchGratingAngle(double beamX, double beamY, double targetX, double targetY,
                          double linesPerMm);
