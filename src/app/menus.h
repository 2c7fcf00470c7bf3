// The main menu bar: icon, title, the File, Edit, Add, View and Help menus
// and the current file at the right end.
#pragma once

#include <string>

#include "app/app_state.h"
#include "ui/text_fit.h"

void drawMainMenuBar(AppState& app);

// The right-aligned text of the menu bar: the document (see documentLabel)
// and the maker's name.
std::string menuBarRightText(const AppState& app);
// The same for maxWidth pixels: the path is shortened from its start
// ("…/benches/long name.gwl") so that the file name stays; when even that
// leaves no room for the maker's name, the file name is shown alone.
std::string fitMenuBarRightText(const AppState& app, float maxWidth, const TextWidthFn& width);
