// Menus only call commands or set AppState flags; they keep no state.
#include "app/menus.h"

#include <cstdint>

#include <imgui.h>

#include "app/documents.h"
#include "app/history.h"
#include "examples/examples.h"
#include "model/catalogue.h"
#include "ui/colours.h"
#include "ui/edit_commands.h"

namespace {

const ImVec4 kAccent = colours::withAlphaF(colours::accent, 1);

void fileMenu(AppState& app) {
    if (!ImGui::BeginMenu("File")) return;
    if (ImGui::MenuItem("New bench", "Ctrl+N")) newBench(app);
    if (ImGui::MenuItem("Open...", "Ctrl+O")) requestOpenDialog(app);
    if (ImGui::MenuItem("Save", "Ctrl+S")) saveDocument(app, false);
    if (ImGui::MenuItem("Save as...", "Ctrl+Shift+S")) saveDocument(app, true);
    ImGui::Separator();
    if (ImGui::BeginMenu("Examples")) {
        for (int i = 0; i < exampleCount(); i++) {
            ImGui::PushID(i);
            if (ImGui::MenuItem(exampleName(i))) loadExampleDocument(app, i);
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Quit")) app.quitRequested = true;
    ImGui::EndMenu();
}

void editMenu(AppState& app) {
    if (!ImGui::BeginMenu("Edit")) return;
    const bool selected = findElement(app.bench, app.selectedId) != nullptr;
    if (ImGui::MenuItem("Undo", "Ctrl+Z", false, canUndo(app))) undo(app);
    if (ImGui::MenuItem("Redo", "Ctrl+Y", false, canRedo(app))) redo(app);
    ImGui::Separator();
    if (ImGui::MenuItem("Duplicate", "Ctrl+D", false, selected)) duplicateSelected(app);
    if (ImGui::MenuItem("Delete", "Del", false, selected)) deleteSelected(app);
    ImGui::Separator();
    if (ImGui::MenuItem("Remove all elements", nullptr, false, !app.bench.elements.empty())) removeAllElements(app);
    ImGui::EndMenu();
}

void addMenu(AppState& app) {
    if (!ImGui::BeginMenu("Add")) return;
    const auto& catalogue = elementCatalogue();
    const char* group = nullptr;
    for (int i = 0; i < static_cast<int>(catalogue.size()); i++) {
        const char* entryGroup = catalogue[i].group;
        if (!group || std::string(group) != entryGroup) {
            if (group) ImGui::Separator();
            ImGui::TextDisabled("%s", entryGroup);
            group = entryGroup;
        }
        ImGui::PushID(i);
        if (ImGui::MenuItem(describeElement(createElement(i)).c_str())) {
            app.placingType = i;
            app.activeTool = CanvasTool::Select;
        }
        ImGui::PopID();
    }
    ImGui::EndMenu();
}

void viewMenu(AppState& app) {
    if (!ImGui::BeginMenu("View")) return;
    if (ImGui::MenuItem("Fit breadboard", "F")) app.fitRequested = true;
    ImGui::Separator();
    ImGui::MenuItem("Rays", nullptr, &app.showRays);
    ImGui::MenuItem("Element labels", nullptr, &app.showLabels);
    ImGui::MenuItem("Breadboard holes", nullptr, &app.showHoles);
    ImGui::MenuItem("Logo on the bench", nullptr, &app.showLogo);
    ImGui::Separator();
    if (ImGui::MenuItem("Inches", nullptr, app.inchUnits)) app.inchUnits = true;
    if (ImGui::MenuItem("Millimetres", nullptr, !app.inchUnits)) app.inchUnits = false;
    ImGui::Separator();
    if (ImGui::MenuItem("Open all detector windows"))
        for (Element& e : app.bench.elements) e.showWindow = true;
    ImGui::MenuItem("Same brightness scale for all detectors", nullptr, &app.sharedDetectorScale);
    if (ImGui::MenuItem("Reset window layout")) app.resetLayoutRequested = true;
    ImGui::EndMenu();
}

void helpMenu(AppState& app) {
    if (!ImGui::BeginMenu("Help")) return;
    if (ImGui::MenuItem("Controls and shortcuts")) app.showControls = true;
    if (ImGui::MenuItem("About Lumestack")) app.showAbout = true;
    ImGui::EndMenu();
}

}  // namespace

std::string menuBarRightText(const AppState& app) {
    if (app.currentFile.empty()) return "Corvane";
    return app.currentFile + "   |   Corvane";
}

void drawMainMenuBar(AppState& app) {
    if (!ImGui::BeginMainMenuBar()) return;
    const float s = app.uiScale;

    if (app.smallIconImage.texture != 0) {
        const float side = ImGui::GetFrameHeight() - 4 * s;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float top = ImGui::GetWindowPos().y + (ImGui::GetWindowHeight() - side) * 0.5f;
        ImGui::GetWindowDrawList()->AddImage(
            reinterpret_cast<ImTextureID>(static_cast<intptr_t>(app.smallIconImage.texture)), ImVec2(at.x, top),
            ImVec2(at.x + side, top + side));
        ImGui::Dummy(ImVec2(side, 0));
        ImGui::SameLine(0, 6 * s);
    }
    ImGui::TextColored(kAccent, "LUMESTACK");
    ImGui::SameLine(0, 18 * s);

    fileMenu(app);
    editMenu(app);
    addMenu(app);
    viewMenu(app);
    helpMenu(app);

    const std::string right = menuBarRightText(app);
    const float x = ImGui::GetWindowWidth() - ImGui::CalcTextSize(right.c_str()).x - 16 * s;
    if (x > ImGui::GetCursorPosX()) {
        ImGui::SameLine(x);
        ImGui::TextDisabled("%s", right.c_str());
    }
    ImGui::EndMainMenuBar();
}
