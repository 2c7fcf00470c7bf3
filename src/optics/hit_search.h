// The nearest-hit search of the tracer: the plain scan over every frame in
// bench order, and the same search through a bounding-volume hierarchy over
// the frames' reach circles, which finds exactly the same hit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "optics/leaf_boxes.h"
#include "optics/ray.h"

struct NearestHit {
    SurfaceHit hit;
    const ElementFrame* frame = nullptr;  // null: the ray meets nothing
};

// The first surface of one frame ahead of r, or none.
std::optional<SurfaceHit> frameHit(const ElementFrame& f, const Ray& r, LensCache& lenses);

// Every frame in bench order but the one r skips. A hit replaces the best
// one only when strictly nearer, so of equal distances the earlier frame in
// the bench keeps the ray (and within a lens the surface tried first).
NearestHit nearestHitLinear(const Ray& r, const std::vector<ElementFrame>& frames,
                            LensCache& lenses);

// A bounding-volume hierarchy over the boxes that hold each frame's
// surfaces, built once per trace, with the frames of each leaf laid out for
// one vector pass. Frames whose surfaces have no finite bound are tried on
// every search, as the scan tries them.
struct FrameIndex {
    // The frames in leaf order, eight a group, and the slot of each. Each
    // leaf is filled up to whole groups with entries no ray enters (a box
    // of no numbers, slot -1).
    std::vector<BoxGroup> groups;
    std::vector<int32_t> slot;
    struct Leaf {
        int32_t first = 0, count = 0;  // first group, groups
    };
    std::vector<Leaf> leaves;
    // A node holds the boxes of its two children in lanes 0 and 1 (lanes 2
    // and 3 are boxes of no numbers). A child is a node (>= 0) or a leaf
    // (~leaf, < 0).
    struct Node {
        float bounds[4][4];  // x0, x1, y0, y1
        int32_t child[2];
    };
    std::vector<Node> nodes;         // nodes[0] is the root; none with one leaf
    std::vector<int32_t> unbounded;  // frame slots tried on every search
    BoxPass pass = nullptr;          // the leaves' pass this processor runs
};

// wavelengths: every wavelength a ray of the trace can carry, or empty when
// they are too many to list; the planes of an ideal lens move with the
// wavelength, so only a listed set bounds them. `extent` bounds the
// coordinates of every ray start of the trace.
FrameIndex buildFrameIndex(const std::vector<ElementFrame>& frames,
                           const std::vector<double>& wavelengths, double extent);

// The hit nearestHitLinear finds, through the index.
NearestHit nearestHitIndexed(const Ray& r, const std::vector<ElementFrame>& frames,
                             const FrameIndex& index, LensCache& lenses);
