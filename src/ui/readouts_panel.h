// The "Readouts" tab: the power bookkeeping of the last trace, the
// detectors and the elements.
#pragma once

#include "app/app_state.h"

// Draws into the current tab; a click on a name selects the element.
void drawReadoutsPanel(AppState& app);
