/*
 * Builds the popup menu of the selected element. The element is looked up afresh on each frame and
 * edited in place through that pointer, while duplicating and deleting go to the edit commands.
 * Both the absolute and the relative turns end in one function, which sets the angle and
 * normalizes the element.
 */
#include "ui/element_context_menu.h"

#include <cmath>

#include <imgui.h>

#include "model/normalize.h"
#include "ui/edit_commands.h"

namespace {

// Callers pass raw sums, such as 270 + 90 = 360; normalizing comes after the write so that it sees
// the new angle.
void turnTo(Element& e, double angle) {
    e.angle = angle;
    normalizeElement(e);
}

void orientationItems(Element& e) {
    if (!ImGui::BeginMenu("Reset orientation")) return;
    for (const OrientationChoice& c : kOrientationChoices)
        if (ImGui::MenuItem(c.label, nullptr, facesOrientation(e.angle, c.angle))) turnTo(e, c.angle);
    ImGui::EndMenu();
}

void turnItems(Element& e) {
    if (ImGui::MenuItem("Rotate +90\xC2\xB0")) turnTo(e, e.angle + 90);
    if (ImGui::MenuItem("Rotate -90\xC2\xB0")) turnTo(e, e.angle - 90);
    if (ImGui::MenuItem("Flip 180\xC2\xB0")) turnTo(e, e.angle + 180);
}

}  // namespace

// fmod drops whole turns: 450 against 90 leaves 360, then 0. Its result keeps the sign of the
// difference, hence the abs.
bool facesOrientation(double angle, double orientation) { return std::abs(std::fmod(angle - orientation, 360.0)) < 1e-9; }

void openElementContextMenu() { ImGui::OpenPopup(kElementMenuId); }

void elementContextMenu(AppState& app) {
    if (!ImGui::BeginPopup(kElementMenuId)) return;
    Element* e = findElement(app.bench, app.selectedId);
    if (e == nullptr) {
        // Gone (undone, deleted) while the menu was open: nothing to act on.
        ImGui::CloseCurrentPopup();
        // EndPopup must pair with every BeginPopup that returned true, on this early exit too.
        ImGui::EndPopup();
        return;
    }
    ImGui::TextUnformatted(e->name.c_str());
    ImGui::Separator();
    // Duplicate and delete change the list; e is not used after them.
    if (ImGui::MenuItem("Duplicate", "Ctrl+D")) {
        duplicateSelected(app);
    } else {
        orientationItems(*e);
        turnItems(*e);
        ImGui::MenuItem("Locked", nullptr, &e->locked);
        ImGui::Separator();
        if (ImGui::MenuItem("Delete", "Del")) deleteSelected(app);
    }
    ImGui::EndPopup();
}
