#include "ui/detector_windows.h"

void drawDetectorWindows(AppState&) {}
