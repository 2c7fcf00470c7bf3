// The frame driver: one frame of the whole interface, between the GUI
// library's new-frame and render calls, and the adoption of a new document.
#pragma once

#include "app/app_state.h"
#include "model/element.h"

// Draws one frame: shortcuts, menus, status bar, tiled panels, change
// detection with retracing, every panel, dialogs, help windows, history.
void runFrame(AppState& app);

// Makes the bench the document: resets selection, placing, gestures and the
// view fit, and restarts the history with it. Leaves currentFile and
// statusMessage alone.
void adoptBench(AppState& app, const Bench& bench);

// Brings traceResult and readouts up to date with the bench; returns true
// when it had to trace.
bool updateTrace(AppState& app);
