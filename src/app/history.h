// The edit history of whole serialized benches, undo and redo, and the
// bench-level edit commands of the menus and shortcuts.
#pragma once

#include "app/app_state.h"

// Records the bench when its text differs from the current entry.
void pushHistory(AppState& app);
void undo(AppState& app);
void redo(AppState& app);

bool canUndo(const AppState& app);
bool canRedo(const AppState& app);

void deleteSelected(AppState& app);
// Copies the selected element one inch right and one inch down, unlocked and
// with the next free default name, and selects the copy.
void duplicateSelected(AppState& app);
void removeAllElements(AppState& app);
// Adopts an empty bench of the current board size.
void newBench(AppState& app);
