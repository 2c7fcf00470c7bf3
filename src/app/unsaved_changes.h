// Unsaved work: whether the bench differs from what was last opened, saved
// or adopted, how the menu bar and the window title show it, and the
// question "Discard unsaved changes?" (Save, Discard, Cancel) that New
// bench, Open, loading an example and quitting ask before they go on.
#pragma once

#include <string>

#include "app/app_state.h"

// The bench's layout text differs from the one last read or written.
bool hasUnsavedChanges(const AppState& app);

// What the menu bar and the title name for the document `file` (a path or a
// file name): the marker "• " while there are changes, then the file, or
// "unsaved" for a changed bench without one. Both empty for an unchanged
// bench without a file.
struct DocumentLabel {
    std::string marker;
    std::string name;
    std::string text() const { return marker + name; }
};
DocumentLabel documentLabel(const AppState& app, const std::string& file);

// The window title: "Lumestack 1.0.0 - Corvane", followed by " - " and the
// label of the file name when there is one (the title keeps its start, by
// which the window is found).
std::string windowTitle(const AppState& app);

// Runs the command, or first asks when there are unsaved changes. While a
// question is open, further commands are ignored.
void runDocumentCommand(AppState& app, DocumentCommand command, int example = 0);

// Inside the frame, before the file dialogs: the question, and the command
// that waits for a save chosen in it.
void drawDiscardQuestion(AppState& app);
