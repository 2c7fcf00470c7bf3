// The "Controls and shortcuts" window and the About window.
#pragma once

#include "app/app_state.h"

void drawHelpWindows(AppState& app);
