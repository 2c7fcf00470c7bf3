// The frame driver: one frame of the whole interface, between the GUI
// library's new-frame and render calls.
#pragma once

#include "app/app_state.h"

// Draws one frame: shortcuts, menus, status bar, tiled panels, change
// detection with retracing, every panel, dialogs, help windows, history.
void runFrame(AppState& app);

// Brings traceResult and readouts up to date with the bench; returns true
// when it had to trace.
bool updateTrace(AppState& app);
