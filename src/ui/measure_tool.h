// The Measure tool of the canvas: points snapped to named features of the
// elements, the three-click measurement and its overlay with the readout.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"

struct ImDrawList;

inline constexpr const char* kMeasureStartBanner =
    "Click the start point   -   snaps to corners, edges, vertices, nodal and focal points (Alt: free)";

// A left press on the canvas while the Measure tool is active and nothing
// is being placed; bypass (Alt held) places the point freely. Idle starts a
// line, Stretching ends it, Done clears it.
void measureClick(AppState& app, bool bypass);

// The hover marker (while the tool is active and the canvas hovered) and
// the measurement overlay (whenever a measurement is shown), after the
// other gesture overlays, inside the canvas clip.
void drawMeasureOverlays(ImDrawList* drawList, AppState& app, bool canvasHovered);

// The readout's lines: distance and direction, dX and dY, and the snap
// names ("point" for an unnamed end) when either end has one.
std::vector<std::string> measurementReadout(const MeasureTool& measure, bool inchUnits);

// Screen y of the readout's top: above the higher end, or below the lower
// end when above would come within 4 px of the canvas top.
float readoutTop(float startY, float endY, float textHeight, float canvasTop);
