// Bench millimetres (Y up) to canvas pixels (Y down) and back.
#include "ui/bench_view.h"

ScreenPoint worldToScreen(const BenchView& view, double x, double y) {
    const double sx = double(view.canvasX) + double(view.canvasWidth) / 2 + (x - view.centreX) * view.pixelsPerMm;
    const double sy = double(view.canvasY) + double(view.canvasHeight) / 2 - (y - view.centreY) * view.pixelsPerMm;
    return {float(sx), float(sy)};
}

WorldPoint screenToWorld(const BenchView& view, float sx, float sy) {
    const double x = (double(sx) - view.canvasX - double(view.canvasWidth) / 2) / view.pixelsPerMm + view.centreX;
    const double y = view.centreY - (double(sy) - view.canvasY - double(view.canvasHeight) / 2) / view.pixelsPerMm;
    return {x, y};
}
