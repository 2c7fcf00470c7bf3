// Bench millimetres (Y up) to canvas pixels (Y down) and back; element
// boxes on the screen.
#include "ui/bench_view.h"

#include "optics/geometry.h"

// Bench Y grows upward, so its offset is subtracted. With the default view, (10, 10) mm lands at x
// = 50 + 15 = 65, y = 50 - 15 = 35.
ScreenPoint worldToScreen(const BenchView& view, double x, double y) {
    const double sx = double(view.canvasX) + double(view.canvasWidth) / 2 + (x - view.centreX) * view.pixelsPerMm;
    const double sy = double(view.canvasY) + double(view.canvasHeight) / 2 - (y - view.centreY) * view.pixelsPerMm;
    return {float(sx), float(sy)};
}

// Inverts worldToScreen up to float rounding; pixelsPerMm must not be zero.
WorldPoint screenToWorld(const BenchView& view, float sx, float sy) {
    const double x = (double(sx) - view.canvasX - double(view.canvasWidth) / 2) / view.pixelsPerMm + view.centreX;
    const double y = view.centreY - (double(sy) - view.canvasY - double(view.canvasHeight) / 2) / view.pixelsPerMm;
    return {x, y};
}

std::array<ScreenPoint, 4> selectionBox(const BenchView& view, const Element& e, float margin) {
    double uMin = 0, uMax = 0, hw = 0;
    bodyExtent(e, uMin, uMax, hw);
    const BenchVec c = bodyCentre(e);
    const ElementAxes a = elementAxes(e);
    // Converted to millimetres so the border stays equally wide on screen at every zoom: 6 px at
    // 1.5 px/mm is 4 mm.
    const double m = margin / view.pixelsPerMm;
    const double corners[4][2] = {{uMin - m, -hw - m}, {uMax + m, -hw - m}, {uMax + m, hw + m}, {uMin - m, hw + m}};
    std::array<ScreenPoint, 4> out;
    for (int i = 0; i < 4; ++i) {
        const double u = corners[i][0], w = corners[i][1];
        // Offsets run along the element's own axes, so the box turns with it.
        out[size_t(i)] = worldToScreen(view, c.x + u * a.ax + w * a.px, c.y + u * a.ay + w * a.py);
    }
    return out;
}
