// The canvas's element context menu "elemctx": duplicate, set or turn the
// orientation, lock, delete. It acts on the selected element; its turns
// apply to locked elements too, the lock only stops the mouse.
#pragma once

#include "app/app_state.h"

inline constexpr const char* kElementMenuId = "elemctx";

// Opens the menu in the current window's id scope (the canvas's).
void openElementContextMenu();

// Draws the menu while it is open; call every frame in the same window
// that opened it.
void elementContextMenu(AppState& app);

// The orientation the menu's "Reset orientation" items set, with their
// labels, and whether an angle counts as that orientation (check mark).
struct OrientationChoice {
    const char* label;
    double angle;
};
inline constexpr OrientationChoice kOrientationChoices[] = {
    {"0\xC2\xB0   (facing +X, right)", 0},
    {"90\xC2\xB0   (facing +Y, up)", 90},
    {"180\xC2\xB0   (facing -X, left)", 180},
    {"270\xC2\xB0   (facing -Y, down)", 270},
};
bool facesOrientation(double angle, double orientation);
