// The global keyboard shortcuts and the canvas keys that need no pointer.
#pragma once

#include "app/app_state.h"

// True while keys must be left alone: a text field has keyboard input or a
// popup (menu, modal, context menu) is open.
bool keyboardBusy();

// Reads this frame's keys once, before the menus. Esc first closes an open
// menu or popup other than a modal dialog.
void handleShortcuts(AppState& app);

// The nudge step of the arrow keys for a snap mode, in mm.
double nudgeStep(SnapMode snapMode);
