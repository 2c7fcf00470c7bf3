// The snap grid of the canvas: where a dragged, placed or measured point
// lands for each snap mode, and the arrow keys' nudge step.
#pragma once

#include "ui/bench_view.h"

// The point on the grid nearest to `point`, x and y rounded separately:
// multiples of 6.35 mm (1/4 in), of 12.7 mm (1/2 in), or the hole centres
// 12.7 + k x 25.4 mm. Exact halves go away from zero. Unchanged with snap
// Off or with bypass (Alt held).
WorldPoint snapToGrid(SnapMode mode, WorldPoint point, bool bypass);
