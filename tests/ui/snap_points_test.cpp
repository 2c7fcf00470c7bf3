// The measuring tool's snap rule on a plain view (1 px per mm, bench origin
// at the canvas centre, so screen distances are exact), the candidates of
// the element types, and the readout's text and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "model/catalogue.h"
#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "ui/measure_tool.h"
#include "ui/snap_points.h"

namespace {

BenchView unitView() {
    BenchView v;
    v.canvasWidth = v.canvasHeight = 1000;
    v.pixelsPerMm = 1;
    return v;
}

// Screen point of a bench point in unitView.
ScreenPoint screenOf(double x, double y) { return {float(500 + x), float(500 - y)}; }

Element placedAt(int catalogueIndex, double x, double y, double angle = 0) {
    Element e = createElement(catalogueIndex);
    e.x = x;
    e.y = y;
    e.angle = angle;
    return e;
}

std::vector<std::string> names(const Element& e) {
    std::vector<SnapCandidate> points;
    std::vector<SnapEdge> edges;
    snapCandidates(e, points, edges);
    std::vector<std::string> out;
    for (const SnapCandidate& c : points) out.push_back(c.name);
    return out;
}

bool has(const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

Element afocalMeniscus() {
    Element lens = createElement(13);
    lens.r1 = 100;
    const double n = refractiveIndex(lens.nd, lens.vd, referenceWavelength);
    lens.r2 = lens.r1 - (n - 1) * lens.thickness / n;
    normalizeElement(lens);
    return lens;
}

}  // namespace

TEST(SnapPoints, PointsBeforeEdgesEarlierBeforeLaterGridLast) {
    Bench bench;
    // A detector facing +X at the origin: housing u -7..0, half width h + 2.
    Element det = placedAt(18, 0, 0);
    det.size = 60;  // sensor ends at y = +-30, housing corners at (-7 or 0, +-32)
    bench.elements.push_back(det);
    const BenchView view = unitView();

    // About 10 px from the housing corner (-7, 32) and 2 px from its left
    // edge: the corner wins.
    SnapPoint s = measureSnap(bench, view, SnapMode::Off, screenOf(-9, 22), false);
    EXPECT_EQ(s.label, "Corner");
    EXPECT_EQ(s.x, -7);
    EXPECT_EQ(s.y, 32);

    // On the sensor line, out of reach of its named points: an edge.
    s = measureSnap(bench, view, SnapMode::Off, screenOf(1, 15), false);
    EXPECT_EQ(s.label, "Edge");
    EXPECT_NEAR(s.x, 0, 1e-12);
    EXPECT_NEAR(s.y, 15, 1e-12);

    // The stored position is the sensor centre and goes by that name.
    EXPECT_EQ(measureSnap(bench, view, SnapMode::Off, screenOf(0.5, 0), false).label, "Sensor centre");

    // Empty board: the grid, or the pointer itself.
    s = measureSnap(bench, view, SnapMode::QuarterInch, screenOf(203, 101), false);
    EXPECT_EQ(s.label, "Grid");
    EXPECT_NEAR(s.x, 203.2, 1e-9);
    EXPECT_NEAR(s.y, 101.6, 1e-9);
    s = measureSnap(bench, view, SnapMode::Off, screenOf(200, 101), false);
    EXPECT_TRUE(s.label.empty());
    EXPECT_FALSE(s.snapped);

    // Alt: never snapped, even on a corner.
    s = measureSnap(bench, view, SnapMode::Holes, screenOf(0, 22), true);
    EXPECT_FALSE(s.snapped);
    EXPECT_TRUE(s.label.empty());
}

TEST(SnapPoints, ATieGoesToTheEarlierElement) {
    Bench bench;
    bench.elements.push_back(placedAt(18, -5, 0));  // detector
    bench.elements.push_back(placedAt(4, 5, 0));    // flat mirror
    const SnapPoint s = measureSnap(bench, unitView(), SnapMode::Off, screenOf(0, 0), false);
    EXPECT_EQ(s.x, -5);
    std::swap(bench.elements[0], bench.elements[1]);
    EXPECT_EQ(measureSnap(bench, unitView(), SnapMode::Off, screenOf(0, 0), false).x, 5);
}

TEST(SnapPoints, CandidatesOfEachType) {
    struct Case {
        const char* what;
        Element element;
        std::vector<const char*> present, absent;
    };
    Element anchored = createElement(9);
    anchored.anchor = AnchorFrontNodal;
    Element farLens = createElement(13);  // a meniscus of nearly no power: focus beyond 100 m
    farLens.r1 = 100;
    farLens.r2 = 100 - 0.5168 * farLens.thickness / 1.5168 + 0.0004;
    normalizeElement(farLens);
    const double farFocal = lensData(farLens, referenceWavelength).efl;
    ASSERT_TRUE(std::isfinite(farFocal) && std::abs(farFocal) > 100000) << farFocal;

    const Case cases[] = {
        {"point source", createElement(0), {"Emission point"}, {"Emitter edge"}},
        {"laser", createElement(2), {"Emission point", "Emitter edge"}, {}},
        {"flat mirror", createElement(4), {"Vertex", "Surface end"}, {"Focus", "Centre of curvature", "Centre"}},
        {"concave mirror", createElement(5), {"Vertex", "Focus", "Centre of curvature"}, {}},
        {"lens", createElement(9),
         {"Front vertex", "Rear vertex", "Nodal point N", "Nodal point N'", "Front focus F", "Rear focus F'",
          "Surface edge", "Centre"},
         {"Lens centre", "Lens reference point"}},
        {"anchored lens", anchored, {"Lens centre", "Lens reference point"}, {"Centre"}},
        {"afocal lens", afocalMeniscus(), {"Nodal point N"}, {"Front focus F", "Rear focus F'"}},
        {"lens focus beyond 100 m", farLens, {"Nodal point N"}, {"Front focus F", "Rear focus F'"}},
        {"detector", createElement(18), {"Sensor centre", "Sensor end"}, {}},
        {"aperture", createElement(19), {"Opening edge"}, {"Surface end"}},
        {"grating", createElement(14), {"Surface end", "Corner", "Centre"}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> list = names(c.element);
        EXPECT_EQ(list.front(), "Corner") << c.what;
        for (const char* n : c.present) EXPECT_TRUE(has(list, n)) << c.what << " lacks " << n;
        for (const char* n : c.absent) EXPECT_FALSE(has(list, n)) << c.what << " has " << n;
    }
}

TEST(SnapPoints, ConcaveMirrorFocusIsHalfTheRadiusInFront) {
    Element m = placedAt(5, 100, 50, 90);  // facing +Y
    std::vector<SnapCandidate> points;
    std::vector<SnapEdge> edges;
    snapCandidates(m, points, edges);
    const auto focus = std::find_if(points.begin(), points.end(),
                                    [](const SnapCandidate& c) { return std::string(c.name) == "Focus"; });
    ASSERT_NE(focus, points.end());
    EXPECT_NEAR(focus->x, 100, 1e-9);
    EXPECT_NEAR(focus->y, 50 + m.roc / 2, 1e-9);
    EXPECT_EQ(edges.size(), 4u) << "a mirror has only its box edges";
}

TEST(MeasureReadout, LinesInBothUnitsAndTheSnapNames) {
    MeasureTool m;
    m.startX = 10;
    m.startY = 20;
    m.endX = 10 + 30;
    m.endY = 20 + 40;
    std::vector<std::string> lines = measurementReadout(m, false);
    ASSERT_EQ(lines.size(), 2u) << "no names, no third line";
    EXPECT_EQ(lines[0], "50.000 mm   (1.9685 in)   53.1\xC2\xB0");
    EXPECT_EQ(lines[1], "dX 30.000 mm   dY 40.000 mm");
    m.endLabel = "Sensor centre";
    lines = measurementReadout(m, true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1.9685 in   (50.000 mm)   53.1\xC2\xB0");
    EXPECT_EQ(lines[1], "dX 1.1811 in   dY 1.5748 in");
    EXPECT_EQ(lines[2], "point  to  Sensor centre");
}

TEST(MeasureReadout, GoesBelowTheLineNearTheCanvasTop) {
    const struct {
        float startY, endY, expect;
    } cases[] = {
        {300, 200, 200 - 40 - 14},  // above the higher end
        {150, 58, 58 - 40 - 14},    // top 4 px below the canvas top: still above
        {150, 57, 150 + 14},        // would come within 4 px: below the lower end
    };
    for (const auto& c : cases) EXPECT_EQ(readoutTop(c.startY, c.endY, 40, 0), c.expect) << c.endY;
}
