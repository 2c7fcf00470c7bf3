// The status bar along the bottom of the main window: the pointer position
// or a hint on the left; on the right, while a large bench is traced off the
// frame, that it is tracing, then the selection and the last message.
#pragma once

#include <string>

#include "app/app_state.h"

extern const char* const statusHint;

void drawStatusBar(AppState& app);

// The right part of the status bar.
std::string statusRightText(const AppState& app);
