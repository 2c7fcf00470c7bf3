#include "ui/properties_sections.h"

void typeSection(AppState&, Element&) {}
