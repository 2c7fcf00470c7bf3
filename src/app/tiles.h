// The tiled panel layout of the main window: Elements on the left, the Bench
// canvas in the centre, Properties above and the Bench & rays / Readouts
// tabs below on the right. The user drags the borders between the tiles; the
// shares persist in the GUI layout settings file.
#pragma once

#include "app/app_state.h"

struct LayoutRatios {
    float left = 0;    // left column / work width
    float right = 0;   // right column / what the left column leaves
    float bottom = 0;  // bottom right tile / column height
};

// The default shares for a work area of that width (pixels).
LayoutRatios defaultLayoutRatios(float workWidth, float uiScale);

struct TileRect {
    float x = 0, y = 0, w = 0, h = 0;
};
struct TileLayout {
    TileRect left, centre, rightTop, rightBottom;
};

// Tiles for the area (x, y, w, h) with `gap` pixels between neighbours.
TileLayout computeTiles(const TileRect& area, const LayoutRatios& ratios, float gap);

// Registers the settings handler that keeps app's shares in the GUI layout
// settings file. Call after the GUI context exists and before its first
// frame; app must outlive the context.
void installLayoutSettings(AppState& app);

// Once per frame after the menu and status bars: settles the shares (default
// on first use and after "Reset window layout"), draws the draggable borders
// and returns the tile rectangles.
TileLayout layoutTiles(AppState& app);
