#include "ui/readouts_panel.h"

void drawReadoutsPanel(AppState&) {}
