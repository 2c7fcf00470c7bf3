// Edit commands on the bench that the menus, the shortcuts, the canvas's
// context menu and the properties panel share. The history records their
// result like any other edit.
#pragma once

#include "app/app_state.h"

void deleteSelected(AppState& app);
// Copies the selected element one inch right and one inch down, unlocked and
// with the next free default name, and selects the copy.
void duplicateSelected(AppState& app);
void removeAllElements(AppState& app);
