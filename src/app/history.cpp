// Undo works on whole layout texts: nothing here knows what an edit was, it
// only compares the serialized bench with the current history entry.
#include "app/history.h"

#include <algorithm>

#include "layout/layout_file.h"

namespace {

// False when the entry cannot be read back (the bench is then unchanged).
bool restoreEntry(AppState& app, int32_t index) {
    if (!readLayout(app.history[static_cast<size_t>(index)], app.bench)) return false;
    app.historyIndex = index;
    if (app.selectedId != 0 && !findElement(app.bench, app.selectedId)) app.selectedId = 0;
    return true;
}

}  // namespace

void pushHistory(AppState& app) {
    std::string text = writeLayout(app.bench);
    const int size = static_cast<int>(app.history.size());
    if (app.historyIndex >= 0 && app.historyIndex < size && app.history[app.historyIndex] == text) return;
    // Everything after the current entry is a redo state the new edit replaces.
    const int keep = app.historyIndex < 0 ? 0 : std::min(app.historyIndex + 1, size);
    app.history.resize(keep);
    app.history.push_back(std::move(text));
    if (app.history.size() > static_cast<size_t>(kHistoryLimit)) app.history.erase(app.history.begin());
    app.historyIndex = static_cast<int32_t>(app.history.size()) - 1;
}

void restartHistory(AppState& app) {
    app.history.clear();
    app.history.push_back(writeLayout(app.bench));
    app.historyIndex = 0;
}

bool canUndo(const AppState& app) {
    return app.historyIndex > 0 && app.historyIndex < static_cast<int>(app.history.size());
}

bool canRedo(const AppState& app) {
    return app.historyIndex >= 0 && app.historyIndex + 1 < static_cast<int>(app.history.size());
}

void undo(AppState& app) {
    if (!canUndo(app)) return;
    if (restoreEntry(app, app.historyIndex - 1)) app.statusMessage = "Undo";
}

void redo(AppState& app) {
    if (!canRedo(app)) return;
    if (restoreEntry(app, app.historyIndex + 1)) app.statusMessage = "Redo";
}
