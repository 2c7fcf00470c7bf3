#include "ui/measure_tool.h"

void measureClick(AppState&, bool) {}

void drawMeasureOverlays(ImDrawList*, AppState&, bool) {}
