// The commands act on the selection by id and do nothing when it is gone.
#include "ui/edit_commands.h"

#include <string>

#include "model/units.h"

void deleteSelected(AppState& app) {
    const Element* e = findElement(app.bench, app.selectedId);
    if (!e) return;
    app.statusMessage = "Deleted " + e->name;
    removeElement(app.bench, app.selectedId);
    app.selectedId = 0;
}

void duplicateSelected(AppState& app) {
    const Element* e = findElement(app.bench, app.selectedId);
    if (!e) return;
    if (app.bench.elements.size() >= kMaxBenchElements) {
        app.statusMessage = "A bench holds at most " + std::to_string(kMaxBenchElements) + " elements";
        return;
    }
    Element copy = *e;
    copy.name.clear();  // addElement picks the next free default name
    copy.locked = false;
    copy.x += kMmPerInch;
    copy.y -= kMmPerInch;
    app.selectedId = addElement(app.bench, copy).id;
    app.statusMessage = "Duplicated";
}

void removeAllElements(AppState& app) {
    app.bench.elements.clear();
    app.selectedId = 0;
}
