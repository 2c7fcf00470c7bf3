// The "Bench & rays" tab: board size, trace settings, ray display and the
// interface options.
#pragma once

#include "app/app_state.h"

// Draws into the current tab; edits the bench, traceSettings and the
// display switches.
void drawBenchPanel(AppState& app);
