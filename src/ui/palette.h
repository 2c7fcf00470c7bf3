// The "Elements" panel: the element catalogue as a grid of tiles with live
// icons, grouped under their group names; a click arms placement on the
// canvas, a second click on the armed tile disarms it.
#pragma once

#include "app/app_state.h"

// Draws into the current window (the Elements tile); reads and writes
// placingType and activeTool.
void elementsPalette(AppState& app);

// The tile grid for an available width: at least two columns of 72 px
// steps (6 px gaps), whole-pixel tile widths, 66 px tiles; sizes x uiScale.
struct PaletteGrid {
    int columns = 2;
    float tileWidth = 0;
    float tileHeight = 0;
    float gap = 0;
};
PaletteGrid paletteGrid(float availableWidth, float uiScale);

// The element a tile's icon shows: the catalogue entry at the origin with
// sizes and curvatures that read well at tile size.
Element paletteIconElement(int catalogueIndex);

// The icon's own view: the element's body box fills the icon area
// (x, y, width, height, screen px) less a 5 px margin x uiScale.
BenchView paletteIconView(const Element& icon, float x, float y, float width, float height, float uiScale);

inline constexpr const char* kPaletteTooltipHint = "Click, then click on the bench to place.";
