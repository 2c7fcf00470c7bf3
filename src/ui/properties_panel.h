// The "Properties" panel: the common rows of the selected element, the
// placement tools and the foot buttons, with its type section in between.
#pragma once

#include "app/app_state.h"

// Draws into the current window (the Properties tile); edits the selected
// element in place.
void propertiesPanel(AppState& app);
