// The main menu bar: icon, title, the File, Edit, Add, View and Help menus
// and the current file at the right end.
#pragma once

#include <string>

#include "app/app_state.h"

void drawMainMenuBar(AppState& app);

// The right-aligned text of the menu bar.
std::string menuBarRightText(const AppState& app);
