// The box pass of the hit search over the frames of one leaf: which boxes
// a ray enters before the best hit so far, and where. Four boxes a step
// where the processor has the wide vector registers, two elsewhere; both
// compute the same figures.
#pragma once

#include <cstdint>

// The boxes of four frames side by side: their x0, x1, y0 and y1.
struct BoxGroup {
    double bounds[4][4];
};

// A ray as the slab test sees it: start, inverse direction, and the
// bounds it crosses first and last along each axis (indices into bounds).
struct RaySlabs {
    double ox = 0, oy = 0, ix = 0, iy = 0;
    int nearX = 0, farX = 1, nearY = 2, farY = 3;
};

RaySlabs raySlabs(double x, double y, double dx, double dy);

// True where the processor and the system run the four-box pass.
bool wideBoxPass();

// Bit i set where the ray enters box i of groups[0..count) at a distance
// at or below bestT, with the box not wholly behind its start; entry[i]
// gets the distance at which it enters box i (below 0 when it starts
// inside). Along an axis the ray does not move, 1/0 makes the slab all or
// nothing; a ray on a box's edge may miss it. At most sixteen groups.
uint64_t enteredBoxes(const BoxGroup* groups, int32_t count, const RaySlabs& ray, double bestT,
                      double* entry, bool wide);
