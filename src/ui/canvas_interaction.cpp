#include "ui/canvas_interaction.h"

#include "ui/measure_tool.h"

void canvasPointerStep(AppState&, bool) {}

void drawGestureOverlays(ImDrawList* drawList, AppState& app, bool canvasHovered) {
    drawMeasureOverlays(drawList, app, canvasHovered);
}
