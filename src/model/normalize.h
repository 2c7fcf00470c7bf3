// Field ranges of every element kind, the glass catalogue and the conic
// surface shapes shared by the tracer and the canvas.
#pragma once

#include <string>
#include <vector>

#include "model/element.h"

struct Glass {
    std::string name;
    double nd = 1.5;  // index at 587.56 nm
    double vd = 60;   // Abbe number
};

// The nine catalogue glasses; the last one is the custom glass.
const std::vector<Glass>& glassCatalogue();

// Signed front and rear curvatures of a lens; returns max(1e-6, r1).
double lensCurvatures(const Element& e, double& c1, double& c2);

// Signed vertex curvature of a mirror face; sets the effective conic k.
double mirrorSurface(const Element& e, double& k);

// Sag of a conic of vertex curvature c and conic k at height r.
double conicSag(double c, double k, double r);

// Glass thickness of a lens at its rim.
double lensEdgeThickness(const Element& e);

// Clamps every field of the element into its range, in place.
void normalizeElement(Element& e);
