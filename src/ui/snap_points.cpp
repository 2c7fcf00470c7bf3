/*
 * Turns a pointer position into a measuring point. For each element, snapCandidates places offsets
 * from the element's own frame on the bench and appends them to two lists, named points and plain
 * edges. measureSnap builds both lists anew on each call, then looks for the nearest named point,
 * the nearest edge and the grid, in that order, and stops at the first that applies. Positions are
 * in bench millimetres, but the reach is compared in screen pixels, so it feels the same at any
 * zoom.
 */
#include "ui/snap_points.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "ui/snap_grid.h"

namespace {

// Lens foci farther than this from the lens are not offered (100 m).
constexpr double kFarthestFocus = 100000;

// Collects the candidates of one element in its own frame.
struct Collector {
    const Element& e;
    std::vector<SnapCandidate>& points;
    // The centre and the axes are computed from e, so e must stay declared before them.
    BenchVec centre = bodyCentre(e);
    ElementAxes axes = elementAxes(e);

    // Offsets run from the body centre, u along (ax, ay) and v along (px, py). With the centre at
    // (100, 50) and axes (1, 0) and (0, 1), local(5, -2) is (105, 48).
    BenchVec local(double u, double v) const {
        return {centre.x + u * axes.ax + v * axes.px, centre.y + u * axes.ay + v * axes.py};
    }
    // The candidate keeps only the pointer to the name, so pass string literals.
    void add(double u, double v, const char* name) const {
        const BenchVec w = local(u, v);
        points.push_back({w.x, w.y, name});
    }
    void addPair(double u, double v, const char* name) const {
        add(u, v, name);
        add(u, -v, name);
    }
    void edge(std::vector<SnapEdge>& edges, double u0, double v0, double u1, double v1) const {
        const BenchVec a = local(u0, v0), b = local(u1, v1);
        edges.push_back({a.x, a.y, b.x, b.y});
    }
};

void sourcePoints(const Collector& c, double h) {
    c.add(0, 0, "Emission point");
    if (c.e.srcKind != SourcePoint) c.addPair(0, h, "Emitter edge");
}

void mirrorPoints(const Collector& c, double h) {
    double k = 0;
    const double curvature = mirrorSurface(c.e, k);
    c.add(0, 0, "Vertex");
    // A flat mirror has curvature 0 and no focus. At 0.01 per mm the centre of curvature lies 100
    // mm from the vertex and the focus halfway, at 50 mm.
    if (curvature != 0) {
        c.add(0.5 / curvature, 0, "Focus");
        c.add(1 / curvature, 0, "Centre of curvature");
    }
    // The sag moves each end along u, so that it lies on the curved surface and not on the plane
    // through the vertex.
    c.add(conicSag(curvature, k, h), h, "Surface end");
    c.add(conicSag(curvature, k, -h), -h, "Surface end");
}

void lensPoints(const Collector& c, std::vector<SnapEdge>& edges, double h) {
    const LensData D = lensData(c.e, referenceWavelength);
    const double t = c.e.thickness;
    if (c.e.anchor != AnchorCentre) c.add(0, 0, "Lens centre");
    c.add(-t / 2, 0, "Front vertex");
    c.add(t / 2, 0, "Rear vertex");
    c.add(D.nodalFront, 0, "Nodal point N");
    c.add(D.nodalRear, 0, "Nodal point N'");
    // A lens without power has no finite focal length and so no foci to offer.
    if (std::isfinite(D.efl) && std::abs(D.efl) < kFarthestFocus) {
        // Focal lengths count from the nodal points, not from the glass. With nodalRear 1 and efl
        // 50 the rear focus is at u = 51; with efl -50 it is at -49, on the front side.
        c.add(D.nodalFront - D.efl, 0, "Front focus F");
        c.add(D.nodalRear + D.efl, 0, "Rear focus F'");
    }
    c.addPair(-t / 2, h, "Surface edge");
    c.edge(edges, -t / 2 - 1000, 0, t / 2 + 1000, 0);  // the optical axis
}

void typePoints(const Collector& c, std::vector<SnapEdge>& edges) {
    const double h = c.e.size / 2;
    switch (c.e.type) {
    case Source: sourcePoints(c, h); break;
    case Mirror: mirrorPoints(c, h); break;
    case Lens: lensPoints(c, edges, h); break;
    case Detector:
        c.add(0, 0, "Sensor centre");
        c.addPair(0, h, "Sensor end");
        c.edge(edges, 0, -h, 0, h);
        break;
    case Aperture: c.addPair(0, c.e.opening / 2, "Opening edge"); break;
    default:  // a face at u = 0: gratings, splitters, dichroics, blocks, polarizers, wave plates
        c.addPair(0, h, "Surface end");
        c.edge(edges, 0, -h, 0, h);
        break;
    }
}

// Squared pixels, to be compared with a squared reach; this spares the square root.
float screenDistanceSqr(const BenchView& view, double x, double y, ScreenPoint pointer) {
    const ScreenPoint s = worldToScreen(view, x, y);
    const float dx = s.x - pointer.x, dy = s.y - pointer.y;
    return dx * dx + dy * dy;
}

// The point of the segment nearest to p (projection clamped to the ends).
WorldPoint nearestOnEdge(const SnapEdge& e, WorldPoint p) {
    const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    // The edge must have some length, or this divides zero by zero; measureSnap skips the others.
    // For the edge (0, 0) to (10, 0) and p = (13, 4), t is 1.3, clamped to 1, which gives the end
    // (10, 0).
    const double t = std::clamp(((p.x - e.x0) * dx + (p.y - e.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return {e.x0 + t * dx, e.y0 + t * dy};
}

}  // namespace

void snapCandidates(const Element& e, std::vector<SnapCandidate>& points, std::vector<SnapEdge>& edges) {
    const Collector c{e, points};
    double uMin = 0, uMax = 0, w = 0;
    bodyExtent(e, uMin, uMax, w);
    // Listed in order around the box, so that each corner and the next, with the last wrapping to
    // the first, span one side.
    const double corners[4][2] = {{uMin, -w}, {uMax, -w}, {uMax, w}, {uMin, w}};
    for (const auto& k : corners) c.add(k[0], k[1], "Corner");
    for (int i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        c.edge(edges, a[0], a[1], b[0], b[1]);
    }
    const char* position = e.type == Lens && e.anchor != AnchorCentre ? "Lens reference point" : "Centre";
    // An index rather than a pointer, because later additions may move the vector's storage. The
    // search below starts after it and so leaves this element's corners and the points of earlier
    // elements alone.
    const size_t at = points.size();
    points.push_back({e.x, e.y, position});
    typePoints(c, edges);
    // A feature of the type standing exactly on the stored position (a
    // sensor centre, a vertex, an emission point) names that point instead
    // of the plain "Centre": the reader learns more from it.
    if (std::string_view(position) != "Centre") return;
    for (size_t i = at + 1; i < points.size(); ++i) {
        if (points[i].x == e.x && points[i].y == e.y) {
            points[at].name = points[i].name;
            // Erasing shifts the later points, so the loop ends here; at most one feature is
            // merged.
            points.erase(points.begin() + std::ptrdiff_t(i));
            break;
        }
    }
}

SnapPoint measureSnap(const Bench& bench, const BenchView& view, SnapMode snapMode, ScreenPoint pointer, bool bypass) {
    const WorldPoint P = screenToWorld(view, pointer.x, pointer.y);
    SnapPoint result{P.x, P.y, "", false};
    if (bypass) return result;

    std::vector<SnapCandidate> points;
    std::vector<SnapEdge> edges;
    for (const Element& e : bench.elements) snapCandidates(e, points, edges);

    const SnapCandidate* best = nullptr;
    // Starting at the squared reach makes the same test reject points too far away: one exactly 11
    // px off does not snap.
    float bestD = kPointSnapPixels * kPointSnapPixels;
    for (const SnapCandidate& c : points) {
        const float d = screenDistanceSqr(view, c.x, c.y, pointer);
        if (d < bestD) {  // strictly nearer: ties stay with the earlier
            bestD = d;
            best = &c;
        }
    }
    if (best) return {best->x, best->y, best->name, true};

    bool onEdge = false;
    WorldPoint edgePoint;
    float edgeD = kEdgeSnapPixels * kEdgeSnapPixels;
    for (const SnapEdge& e : edges) {
        if (e.x0 == e.x1 && e.y0 == e.y1) continue;
        const WorldPoint q = nearestOnEdge(e, P);
        const float d = screenDistanceSqr(view, q.x, q.y, pointer);
        if (d < edgeD) {
            edgeD = d;
            edgePoint = q;
            onEdge = true;
        }
    }
    if (onEdge) return {edgePoint.x, edgePoint.y, "Edge", true};

    // The grid has no reach limit: with a snap mode on, a pointer near nothing else still lands on
    // it.
    if (snapMode != SnapMode::Off) {
        const WorldPoint g = snapToGrid(snapMode, P, false);
        return {g.x, g.y, "Grid", true};
    }
    return result;
}
