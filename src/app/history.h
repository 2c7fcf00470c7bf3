// The edit history of whole serialized benches: recording, undo and redo.
#pragma once

#include "app/app_state.h"

// Records the bench when its text differs from the current entry.
void pushHistory(AppState& app);
// Makes the bench as it is now the history's only entry (a new document).
void restartHistory(AppState& app);
void undo(AppState& app);
void redo(AppState& app);

bool canUndo(const AppState& app);
bool canRedo(const AppState& app);
