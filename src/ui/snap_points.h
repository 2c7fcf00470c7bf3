// The points the measuring tool snaps to: the named features of every
// element (corners, centres, vertices, nodal points, foci, surface and
// sensor ends, opening edges), element edges and the lens axis, or the
// snap grid; and the rule that picks one for a pointer position.
#pragma once

#include <string>
#include <vector>

#include "model/element.h"
#include "ui/bench_view.h"

struct SnapCandidate {
    double x = 0;  // mm
    double y = 0;
    const char* name = "";
};

// A straight segment on the bench, mm.
struct SnapEdge {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A measuring point, possibly snapped to a named feature of an element.
struct SnapPoint {
    double x = 0;  // mm
    double y = 0;
    std::string label;  // empty when not snapped to anything named
    bool snapped = false;
};

// Snap reach on the screen: named points first, then edges.
inline constexpr float kPointSnapPixels = 11;
inline constexpr float kEdgeSnapPixels = 8;

// Appends the element's snap points and edges: its four body corners and
// the box edges, its stored position, then the points of its type.
void snapCandidates(const Element& element, std::vector<SnapCandidate>& points, std::vector<SnapEdge>& edges);

// The snap result for a pointer on the screen: the nearest named point
// within 11 px (ties to the earlier), else the nearest edge point within
// 8 px, else the grid (label "Grid") unless the snap mode is Off, else the
// pointer's own bench point. bypass (Alt) gives the pointer's point.
SnapPoint measureSnap(const Bench& bench, const BenchView& view, SnapMode snapMode, ScreenPoint pointer, bool bypass);
