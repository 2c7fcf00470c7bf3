// Open, save, save as, load example, and the file-name dialogs.
#include "app/documents.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/file_dialogs.h"
#include "app/history.h"
#include "examples/examples.h"
#include "layout/layout_file.h"

namespace {

// Values of app.nativeDialog and app.fallbackDialog; 0 in either field means nothing is requested.
constexpr int kOpenRequest = 1;
constexpr int kSaveRequest = 2;

// Only leaves the number behind: runNativeDialogStep or drawFileDialogs picks it up later and sets
// the field back to 0.
void requestDialog(AppState& app, int request) {
    if (app.nativeDialogsAvailable)
        app.nativeDialog = request;
    else
        app.fallbackDialog = request;
}

// Copies at most one byte less than the buffer holds, so the closing zero fits even when a long
// text is cut. The sizeof relies on pathBuffer being an array.
void copyToPathBuffer(AppState& app, const std::string& text) {
    size_t n = std::min(text.size(), sizeof app.pathBuffer - 1);
    std::memcpy(app.pathBuffer, text.data(), n);
    app.pathBuffer[n] = '\0';
}

// One of the two fallback popups; `focusField` in the frame it was requested.
void pathPopup(AppState& app, const char* title, const char* prompt, const char* action, bool isOpen,
               bool focusField) {
    const float s = app.uiScale;
    ImGui::SetNextWindowSize(ImVec2(460 * s, 0));
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // EndPopup may only follow a BeginPopupModal that returned true, so a closed popup leaves
    // here.
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_NoResize)) return;

    ImGui::TextDisabled("%s", prompt);
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (focusField || ImGui::IsWindowAppearing()) {
        // The field would take up its old cursor and selection again; a fresh
        // state selects the whole path, so that typing replaces it as at the
        // first opening.
        ImGuiContext& g = *GImGui;
        if (g.InputTextState.ID == ImGui::GetID("##path")) g.InputTextState.ID = 0;
        // Focus goes to the next widget submitted, so this has to stand directly before the text
        // field.
        ImGui::SetKeyboardFocusHere();
    }
    // With this flag the field returns true on Enter only, not on every edit, so typing alone
    // never confirms.
    bool confirm = ImGui::InputText("##path", app.pathBuffer, sizeof app.pathBuffer,
                                    ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::TextDisabled("%s", "Relative paths are taken from the folder the program was started in.");
    ImGui::Dummy(ImVec2(0, 4));
    // Right-aligns the two buttons, with 18 units for the gap and the border: at scale 1 a width
    // of 460 gives 460 - 220 - 18 = 222.
    ImGui::SetCursorPosX(ImGui::GetWindowWidth() - 2 * 110 * s - 18 * s);
    if (ImGui::Button(action, ImVec2(110 * s, 0))) confirm = true;
    ImGui::SameLine();
    bool cancel = ImGui::Button("Cancel", ImVec2(110 * s, 0));
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) cancel = true;

    // Cancel is tested first, so it wins when both come in one frame. Confirming an empty path
    // does nothing and keeps the popup open.
    if (cancel) {
        ImGui::CloseCurrentPopup();
    } else if (confirm && app.pathBuffer[0] != '\0') {
        std::string path = app.pathBuffer;
        // The typed path is used as it is: no extension is added here.
        if (isOpen)
            openDocumentFile(app, path);
        else
            saveDocumentAs(app, path);
        // Closes whether or not the file could be read or written; a failure shows up in
        // statusMessage.
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// A native dialog blocks the loop; keys held when it opened must not stay down.
void notifyFocus(bool focused) {
    if (ImGui::GetCurrentContext()) ImGui::GetIO().AddFocusEvent(focused);
}

}  // namespace

void requestOpenDialog(AppState& app) { requestDialog(app, kOpenRequest); }

void requestSaveDialog(AppState& app) { requestDialog(app, kSaveRequest); }

// With a current file the write happens at once; otherwise this only requests a dialog, and the
// saving is done later by saveDocumentAs.
void saveDocument(AppState& app, bool saveAs) {
    if (saveAs || app.currentFile.empty()) {
        requestSaveDialog(app);
        return;
    }
    std::string error;
    if (saveLayoutFile(app.bench, app.currentFile, &error)) {
        // Taken only after a successful write, so a failed save leaves the previous snapshot in
        // place.
        app.savedLayout = writeLayout(app.bench);
        app.statusMessage = "Saved " + app.currentFile;
    } else {
        app.statusMessage = error;
    }
}

// Ids, the drag and the measurement belong to the bench being replaced, so they are dropped
// together with it.
void adoptBench(AppState& app, const Bench& bench) {
    app.bench = bench;
    app.selectedId = 0;
    app.hoveredId = 0;
    app.placingType = -1;
    app.measure = MeasureTool{};
    app.drag = DragState{};
    app.fitRequested = true;
    // Must follow the assignment of the bench, since the history restarts from it. The next line
    // needs the entry this leaves, and makes savedLayout equal to the start of the history.
    restartHistory(app);
    app.savedLayout = app.history.back();
}

// The board size is read into a separate bench before adoptBench overwrites the current one.
void newBench(AppState& app) {
    Bench empty;
    empty.boardWidth = app.bench.boardWidth;
    empty.boardDepth = app.bench.boardDepth;
    adoptBench(app, empty);
    app.currentFile.clear();
    app.statusMessage = "New empty bench";
}

void loadExampleDocument(AppState& app, int index) {
    adoptBench(app, buildExample(index));
    // Without a current file the next plain Save asks for a name.
    app.currentFile.clear();
    app.statusMessage = std::string("Loaded example: ") + exampleName(index);
}

bool openDocumentFile(AppState& app, const std::string& path) {
    // Loading goes into a local bench, so a file that fails halfway never touches the open
    // document.
    Bench bench;
    std::string error;
    if (!loadLayoutFile(path, bench, &error)) {
        app.statusMessage = error;
        return false;
    }
    adoptBench(app, bench);
    app.currentFile = path;
    app.statusMessage = "Opened " + app.currentFile;
    return true;
}

// The path becomes currentFile only after the write succeeded; after a failure a plain Save still
// goes to the old file.
bool saveDocumentAs(AppState& app, const std::string& path) {
    std::string error;
    if (!saveLayoutFile(app.bench, path, &error)) {
        app.statusMessage = error;
        return false;
    }
    app.savedLayout = writeLayout(app.bench);
    app.currentFile = path;
    app.statusMessage = "Saved " + app.currentFile;
    return true;
}

// Covers the stages of a save request: waiting for the native step, waiting for the next drawing,
// and the popup on screen. The popup is looked up by title in the current ImGui ID scope, so call
// this from the same scope as drawFileDialogs.
bool saveDialogPending(const AppState& app) {
    return app.nativeDialog == kSaveRequest || app.fallbackDialog == kSaveRequest || ImGui::IsPopupOpen("Save layout");
}

// Only the last path part is searched for a dot: "/a.b/plan" becomes "/a.b/plan.gwl", while
// "plan.txt" stays as it is.
std::string withLayoutExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fileName.empty() || fileName.find('.') == std::string::npos) return path + ".gwl";
    return path;
}

void runNativeDialogStep(AppState& app) {
    if (app.nativeDialog == 0) return;
    const int request = app.nativeDialog;
    // Cleared before the dialog runs, so a cancelled or failed dialog does not come up again after
    // the next frame.
    app.nativeDialog = 0;
    if (request != kOpenRequest && request != kSaveRequest) return;

    FileDialogRequest dialog;
    dialog.title = request == kOpenRequest ? "Open Lumestack layout" : "Save Lumestack layout";
    dialog.defaultPath = app.currentFile.empty() ? "layout.gwl" : app.currentFile;
    dialog.pattern = layoutFilePattern;
    dialog.description = layoutFileDescription;
    dialog.save = request == kSaveRequest;

    // The dialog program can vanish after start-up (display gone, package
    // removed); then the text dialog asks instead of the command doing nothing.
    const std::string program = findDialogProgram();
    if (program.empty()) {
        // This runs after the frame is drawn, so the text popup appears with the next one.
        app.fallbackDialog = request;
        return;
    }

    notifyFocus(false);
    std::optional<std::string> chosen = runDialogProgram(dialogArguments(program, dialog));
    notifyFocus(true);
    // Cancelling leaves the document and the status message untouched.
    if (!chosen) return;

    if (request == kOpenRequest)
        openDocumentFile(app, *chosen);
    else
        saveDocumentAs(app, withLayoutExtension(*chosen));
}

void drawFileDialogs(AppState& app) {
    const int request = app.fallbackDialog;
    if (request != 0) {
        // Without a current file the buffer keeps what was typed last.
        if (!app.currentFile.empty()) copyToPathBuffer(app, app.currentFile);
        if (request == kOpenRequest) ImGui::OpenPopup("Open layout");
        if (request == kSaveRequest) ImGui::OpenPopup("Save layout");
    }
    // Both popups are submitted in each frame, since an open one must be drawn again every time; a
    // closed one returns early.
    pathPopup(app, "Open layout", "Layout file to open", "Open", true, request == kOpenRequest);
    pathPopup(app, "Save layout", "Save the bench layout as", "Save", false, request == kSaveRequest);
    // The request lasts one frame. Left standing, it would refill the path buffer over the user's
    // typing and keep taking the focus.
    app.fallbackDialog = 0;
}
