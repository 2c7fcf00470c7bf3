// The question keeps the command it interrupted in AppState; the command
// itself runs exactly as it would have without the question.
#include "app/unsaved_changes.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/documents.h"
#include "layout/layout_file.h"

namespace {

constexpr const char* kQuestion = "Discard unsaved changes?";
constexpr const char* kBullet = "\xE2\x80\xA2 ";
constexpr const char* kTitle = "Lumestack 1.0.0 - Corvane";

void perform(AppState& app, DocumentCommand command, int example) {
    switch (command) {
    case DocumentCommand::NewBench: newBench(app); break;
    case DocumentCommand::Open: requestOpenDialog(app); break;
    case DocumentCommand::LoadExample: loadExampleDocument(app, example); break;
    case DocumentCommand::Quit: app.quitRequested = true; break;
    case DocumentCommand::None: break;
    }
}

// Runs the held command and forgets the question.
void goOn(AppState& app) {
    const DiscardQuestion q = app.discardQuestion;
    app.discardQuestion = DiscardQuestion{};
    perform(app, q.command, q.example);
}

// "Save": to the current file at once, else through the save dialog; the
// command goes on only once the bench is written.
void saveThenGoOn(AppState& app) {
    if (app.currentFile.empty()) {
        saveDocument(app, true);
        app.discardQuestion.awaitingSave = true;
        return;
    }
    saveDocument(app, false);
    if (hasUnsavedChanges(app)) app.discardQuestion = DiscardQuestion{};  // the status says why
    else goOn(app);
}

std::string fileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool hasUnsavedChanges(const AppState& app) { return writeLayout(app.bench) != app.savedLayout; }

DocumentLabel documentLabel(const AppState& app, const std::string& file) {
    if (!app.unsavedChanges) return {"", file};
    return {kBullet, file.empty() ? std::string("unsaved") : file};
}

std::string windowTitle(const AppState& app) {
    const std::string label = documentLabel(app, fileNamePart(app.currentFile)).text();
    return label.empty() ? kTitle : std::string(kTitle) + " - " + label;
}

void runDocumentCommand(AppState& app, DocumentCommand command, int example) {
    if (app.discardQuestion.command != DocumentCommand::None) return;
    if (!hasUnsavedChanges(app)) {
        perform(app, command, example);
        return;
    }
    app.discardQuestion.command = command;
    app.discardQuestion.example = example;
    app.discardQuestion.ask = true;
}

void drawDiscardQuestion(AppState& app) {
    DiscardQuestion& q = app.discardQuestion;
    if (q.command == DocumentCommand::None) return;
    if (q.awaitingSave) {
        if (saveDialogPending(app)) return;
        // The dialog is over: written, or cancelled or failed (then the
        // bench still differs and the command is dropped).
        if (hasUnsavedChanges(app)) q = DiscardQuestion{};
        else goOn(app);
        return;
    }
    if (q.ask) {
        ImGui::OpenPopup(kQuestion);
        q.ask = false;
    }
    const float s = app.uiScale;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal(kQuestion, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
        // Closed some other way: nothing goes on.
        q = DiscardQuestion{};
        return;
    }
    ImGui::TextUnformatted(app.currentFile.empty() ? "The bench has changes that are not saved in a file."
                                                   : "The bench has changes that are not saved.");
    if (!app.currentFile.empty()) ImGui::TextDisabled("%s", app.currentFile.c_str());
    ImGui::Dummy(ImVec2(0, 4 * s));
    const ImVec2 button(110 * s, 0);
    const bool save = ImGui::Button("Save", button);
    ImGui::SameLine();
    const bool discard = ImGui::Button("Discard", button);
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel", button) ||
                        ImGui::IsKeyPressed(GLFW_KEY_ESCAPE, false);
    if (save || discard || cancel) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();

    if (cancel) q = DiscardQuestion{};
    else if (discard) goOn(app);
    else if (save) saveThenGoOn(app);
}
