// The box pass of the hit search over the frames of one leaf: which boxes
// a ray enters before the best hit so far, and where. Boxes are floats,
// eight a group, rounded outward and widened so that the float test never
// loses a frame the ray meets. Eight lanes a step where the processor has
// the wide vector registers, four elsewhere; both compute the same figures.
#pragma once

#include <bit>
#include <cstdint>

constexpr int32_t kBoxLanes = 8;

// The boxes of eight frames side by side: their x0, x1, y0 and y1. A lane
// of no numbers is a box no ray enters.
struct BoxGroup {
    float bounds[4][kBoxLanes];
};

// A ray as the slab test sees it: start and inverse direction.
struct RaySlabs {
    float ox = 0, oy = 0, ix = 0, iy = 0;
};

// (x, y): a start within the `scale` the boxes were made for (floatBox);
// (dx, dy) a unit direction. Inline: every search starts with it.
inline RaySlabs raySlabs(double x, double y, double dx, double dy) {
    RaySlabs s;
    s.ox = static_cast<float>(x);
    s.oy = static_cast<float>(y);
    s.ix = 1 / static_cast<float>(dx);
    s.iy = 1 / static_cast<float>(dy);
    return s;
}

// The float box of the double box x0..x1 by y0..y1 (bounds of no numbers
// for none): widened by floatBoxSlack(scale) and rounded outward, where
// `scale` bounds every coordinate of the double boxes and of ray starts.
// A ray whose exact path runs inside the double box from distance a to b
// then enters the float box at or before a and leaves it at or after b.
struct FloatBox {
    float x0, x1, y0, y1;
};
double floatBoxSlack(double scale);
FloatBox floatBox(double x0, double x1, double y0, double y1, double slack);
void setLane(BoxGroup& group, int32_t lane, const FloatBox& b);

// The least float at or above t >= 0: a box entered at t is entered at it.
inline float floatAtOrAbove(double t) {
    const float f = static_cast<float>(t);
    return f < t ? std::bit_cast<float>(std::bit_cast<uint32_t>(f) + 1) : f;
}

// True where the processor and the system run the eight-lane pass.
bool wideBoxPass();

// The box pass in the width asked for, to be called through the pointer
// (the index picks it once). Bit 8 g + i of its result is set where the ray
// enters box i of groups[g] (g < count <= 8) at a distance at or below
// `best` (floatAtOrAbove the best hit so far), with the box not wholly
// behind its start; entry[8 g + i] gets the distance at which it enters
// (below 0 when it starts inside). Along an axis the ray does not move, 1/0
// makes the slab all or nothing; a ray on a float box's edge may miss it,
// which the widening allows.
using BoxPass = uint64_t (*)(const BoxGroup* groups, int32_t count, const RaySlabs& ray,
                             float best, float* entry);
BoxPass boxPass(bool wide);
