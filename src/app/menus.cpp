// Menus only call commands or set AppState flags; they keep no state.
#include "app/menus.h"

#include <cstdint>
#include <limits>

#include <imgui.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/unsaved_changes.h"
#include "examples/examples.h"
#include "model/catalogue.h"
#include "ui/colours.h"
#include "ui/edit_commands.h"
#include "ui/text_fit.h"

namespace {

const ImVec4 kAccent = colours::withAlphaF(colours::accent, 1);
constexpr const char* kMakerSeparator = "   |   ";

void fileMenu(AppState& app) {
    // EndMenu may be called only after a BeginMenu that returned true, so a closed menu leaves
    // here at once; the other menus do the same.
    if (!ImGui::BeginMenu("File")) return;
    // The key names are only drawn beside the item; the keys themselves are handled in
    // shortcuts.cpp, so a change there needs one here.
    if (ImGui::MenuItem("New bench", "Ctrl+N")) runDocumentCommand(app, DocumentCommand::NewBench);
    if (ImGui::MenuItem("Open...", "Ctrl+O")) runDocumentCommand(app, DocumentCommand::Open);
    if (ImGui::MenuItem("Save", "Ctrl+S")) saveDocument(app, false);
    if (ImGui::MenuItem("Save as...", "Ctrl+Shift+S")) saveDocument(app, true);
    ImGui::Separator();
    if (ImGui::BeginMenu("Examples")) {
        for (int i = 0; i < exampleCount(); i++) {
            ImGui::PushID(i);
            if (ImGui::MenuItem(exampleName(i))) runDocumentCommand(app, DocumentCommand::LoadExample, i);
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Quit")) runDocumentCommand(app, DocumentCommand::Quit);
    ImGui::EndMenu();
}

void editMenu(AppState& app) {
    if (!ImGui::BeginMenu("Edit")) return;
    // An id that matches no element greys out Duplicate and Delete; a greyed item never returns
    // true, so its command cannot run.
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
    // A heading is drawn where the group text differs from the previous entry's, so entries of one
    // group must be neighbours in the catalogue: groups A, A, B give heading A, two items, a
    // separator, heading B and one item.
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
            // Nothing joins the bench yet: the catalogue index is noted as the type to place,
            // where 0 is a valid entry and -1 means none.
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
    // Given a pointer, MenuItem draws the tick from the flag and flips the flag itself on a click.
    ImGui::MenuItem("Rays", nullptr, &app.showRays);
    ImGui::MenuItem("Element labels", nullptr, &app.showLabels);
    ImGui::MenuItem("Breadboard holes", nullptr, &app.showHoles);
    ImGui::MenuItem("Logo on the bench", nullptr, &app.showLogo);
    ImGui::Separator();
    // Here the flag is passed by value and only sets the tick; a click stores a fixed unit, so
    // picking the ticked one again changes nothing.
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
    // Every text measures 0 against an infinite limit, so the first fit succeeds and nothing is
    // shortened.
    return fitMenuBarRightText(app, std::numeric_limits<float>::infinity(), [](std::string_view) { return 0.0f; });
}

std::string fitMenuBarRightText(const AppState& app, float maxWidth, const TextWidthFn& width) {
    const std::string maker = "Corvane";
    const DocumentLabel label = documentLabel(app, app.currentFile);
    if (label.name.empty()) return width(maker) <= maxWidth ? maker : "";
    const std::string tail = kMakerSeparator + maker;
    if (width(label.text() + tail) <= maxWidth) return label.text() + tail;

    // The path gives way from its start; the marker and the file name stay.
    const std::string& path = label.name;
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // file name.
    const std::string fileName = path.substr(path.find_last_of('/') + 1);
    const std::string withFolders = std::string(kEllipsis) + "/" + fileName;
    const std::string shortened = shortenPathFromLeft(path, maxWidth - width(label.marker) - width(tail), width);
    // A cut path counts only if it still begins like withFolders and ends in the complete file
    // name: for "/benches/lens.gwl", "…/lens.gwl" passes and "…ns.gwl" does not. The size test
    // must come first, as it keeps the subtraction below from wrapping.
    const bool nameWhole = shortened == path || (shortened.size() >= withFolders.size() &&
                                                 shortened.compare(0, 4, withFolders, 0, 4) == 0 &&
                                                 shortened.compare(shortened.size() - fileName.size(),
                                                                   fileName.size(), fileName) == 0);
    if (nameWhole) return label.marker + shortened + tail;
    // Too narrow for both: the file name without the maker's name.
    const std::string alone = shortenPathFromLeft(path, maxWidth - width(label.marker), width);
    // When no part of the path fits, the marker goes too, so it never stands alone.
    return alone.empty() ? "" : label.marker + alone;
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
        // AddImage does not move the layout cursor; Dummy reserves the icon's width so that the
        // title starts beside it.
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

    const float end = ImGui::GetWindowWidth() - 16 * s;
    // The text may use what lies between the last menu and the right margin, less a gap, so this
    // must follow the menus. With scale 1, a 1000 pixel window and the cursor at 400, end is 984
    // and the limit 566.
    const std::string right = fitMenuBarRightText(app, end - ImGui::GetCursorPosX() - 18 * s, guiTextWidth);
    if (!right.empty()) {
        ImGui::SameLine(end - guiTextWidth(right));
        // The "%s" keeps a percent sign in a file name from being read as a format.
        ImGui::TextDisabled("%s", right.c_str());
    }
    ImGui::EndMainMenuBar();
}
