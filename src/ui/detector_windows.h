// The floating window of every detector whose showWindow is set: what the
// sensor sees and the figures of its readout.
#pragma once

#include "app/app_state.h"

// Draws every open detector window; called once per frame after the canvas.
void drawDetectorWindows(AppState& app);
