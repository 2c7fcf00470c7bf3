#include "ui/properties_panel.h"

#include "ui/properties_sections.h"

void propertiesPanel(AppState& app) {
    Element* e = findElement(app.bench, app.selectedId);
    if (!e) return;
    typeSection(app, *e);
}
