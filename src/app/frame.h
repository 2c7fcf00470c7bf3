// The frame driver: one frame of the whole interface, between the GUI
// library's new-frame and render calls.
#pragma once

#include "app/app_state.h"

// Draws one frame: shortcuts, menus, status bar, tiled panels, change
// detection with retracing, every panel, dialogs, help windows, history.
void runFrame(AppState& app);

// Brings traceResult and readouts up to date with the bench: inside the
// frame for a small bench, else through the worker (app/trace_worker.h),
// taking its result in a later frame. Returns true when traceResult and
// readouts were replaced.
bool updateTrace(AppState& app);
