// The Measure tool of the canvas: points snapped to named features of the
// elements, the three-click measurement and its overlay with the readout.
#pragma once

#include "app/app_state.h"

struct ImDrawList;

// A left press on the canvas while the Measure tool is active and nothing
// is being placed; bypass (Alt held) places the point freely.
void measureClick(AppState& app, bool bypass);

// The hover marker and the measurement overlay, after the other gesture
// overlays, inside the canvas clip.
void drawMeasureOverlays(ImDrawList* drawList, AppState& app, bool canvasHovered);
