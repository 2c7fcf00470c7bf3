#include "ui/snap_grid.h"

#include <cmath>

#include "model/units.h"

namespace {

// std::round takes halves away from zero, as the grid wants.
double nearestMultiple(double v, double step) { return std::round(v / step) * step; }

double nearestHole(double v) {
    const double half = kMmPerInch / 2;
    return half + std::round((v - half) / kMmPerInch) * kMmPerInch;
}

double snapOne(SnapMode mode, double v) {
    switch (mode) {
    case SnapMode::QuarterInch: return nearestMultiple(v, kMmPerInch / 4);
    case SnapMode::HalfInch: return nearestMultiple(v, kMmPerInch / 2);
    case SnapMode::Holes: return nearestHole(v);
    case SnapMode::Off: break;
    }
    return v;
}

}  // namespace

WorldPoint snapToGrid(SnapMode mode, WorldPoint point, bool bypass) {
    if (bypass || mode == SnapMode::Off) return point;
    // Far beyond any board the grid has no meaning, and a huge quotient
    // would only lose the point's digits.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return point;
    return {snapOne(mode, point.x), snapOne(mode, point.y)};
}
