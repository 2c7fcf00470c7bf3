// The "Elements" panel: the element catalogue as a grid of tiles with live
// icons; a click arms placement on the canvas.
#pragma once

#include "app/app_state.h"

// Draws into the current window (the Elements tile); reads and writes
// placingType and activeTool.
void elementsPalette(AppState& app);
