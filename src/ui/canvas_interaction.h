// Pointer input on the bench canvas: hover, wheel zoom, selecting, moving,
// rotating, panning, placing, the element context menu and the pointer
// position text, and the overlays that belong to a gesture.
#pragma once

#include <string>

#include "app/app_state.h"
#include "ui/gesture_overlays.h"

// The pointer step, once per frame after the canvas is drawn, inside the
// canvas's window. canvasHovered: the pointer is over the canvas (its
// invisible button) this frame.
void canvasPointerStep(AppState& app, bool canvasHovered);

// The status bar's pointer position for a bench point, in the display unit
// first and the other unit in brackets.
std::string pointerPositionText(double x, double y, bool inchUnits);

// A rotation by a handle: the absolute angle stepped to whole multiples of
// 15 degrees (Shift) or 1 degree, halves away from zero; free with Alt.
double steppedAngle(double angle, bool shift, bool alt);
