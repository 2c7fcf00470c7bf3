// Pointer input on the bench canvas: hover, wheel zoom, selecting, moving,
// rotating, panning, placing, the element context menu and the pointer
// position text, and the overlays that belong to a gesture.
#pragma once

#include "app/app_state.h"

struct ImDrawList;

// The pointer step, once per frame after the canvas is drawn. canvasHovered:
// the pointer is over the canvas (its invisible button) this frame.
void canvasPointerStep(AppState& app, bool canvasHovered);

// The gesture overlays (placement preview, axis-lock guide, rotation
// readout), then the measuring overlays; drawn inside the canvas clip.
void drawGestureOverlays(ImDrawList* drawList, AppState& app, bool canvasHovered);
