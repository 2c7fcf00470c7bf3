/*
 * Tests the pointer against an element: the body in millimetres along the element's own axes, the
 * corner handles in screen pixels.
 */
#include "ui/hit_test.h"

#include <algorithm>
#include <cmath>

#include "optics/geometry.h"

bool hitTestElement(const BenchView& view, const Element& e, ScreenPoint pointer) {
    const WorldPoint P = screenToWorld(view, pointer.x, pointer.y);
    const BenchVec C = bodyCentre(e);
    const ElementAxes a = elementAxes(e);
    double uMin = 0, uMax = 0, halfWidth = 0;
    bodyExtent(e, uMin, uMax, halfWidth);
    const double dx = P.x - C.x, dy = P.y - C.y;
    const double u = dx * a.ax + dy * a.ay;
    const double v = dx * a.px + dy * a.py;
    // Pixel tolerances become millimetres here: at 2 px/mm the 5 px margin is 2.5 mm.
    const double margin = 5 / view.pixelsPerMm;
    const double halfLength = std::max(3 / view.pixelsPerMm, (uMax - uMin) / 2);
    // The body need not be centred on the origin: an extent of -40 to 0 is tested around -20.
    return std::abs(u - (uMin + uMax) / 2) <= halfLength + margin && std::abs(v) <= halfWidth + margin;
}

bool cornerHandleHit(const BenchView& view, const Element& e, ScreenPoint pointer) {
    for (const ScreenPoint& c : selectionBox(view, e, 5)) {
        const float dx = c.x - pointer.x, dy = c.y - pointer.y;
        // Compares squares, 81 being 9 px squared, which saves the root.
        if (dx * dx + dy * dy < 81) return true;
    }
    return false;
}
