#include "ui/palette.h"

void elementsPalette(AppState&) {}
