#include "ui/bench_settings_panel.h"

void drawBenchPanel(AppState&) {}
