// What the canvas draws over the bench during a gesture: the placement
// preview with its banner, the axis-lock guide and the rotation readout,
// then the measuring tool's overlays.
#pragma once

#include "app/app_state.h"

struct ImDrawList;

// Inside the canvas clip, in the current (small) font.
void drawGestureOverlays(ImDrawList* drawList, AppState& app, bool canvasHovered);

inline constexpr const char* kPlacementBanner =
    "Click to place   -   Shift+click to place several   -   Esc to cancel";
