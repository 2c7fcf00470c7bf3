/*
 * Draws a tree node that moves or turns the edited element relative to a reference picked from a
 * list. The choice lives in AppState as an element id and is looked up again in each frame the
 * node is open, so an id that no longer matches counts as no choice. The distance and direction
 * rows only change AppState; the element itself changes when one of the two buttons is pressed.
 */
#include "ui/properties_placement.h"

#include <cmath>
#include <string>

#include <imgui.h>

#include "model/units.h"
#include "ui/property_rows.h"
#include "ui/value_fields.h"

namespace {

// The reference, or nullptr when placeFromId names no other element.
const Element* reference(const AppState& app, const Element& edited) {
    const Element* r = findElement(app.bench, app.placeFromId);
    return r && r != &edited ? r : nullptr;
}

void referenceList(AppState& app, const Element& edited, const Element* ref) {
    rowLabel("From");
    const char* preview = ref ? ref->name.c_str() : "Choose element...";
    const bool open = ImGui::BeginCombo("##ref", preview, ImGuiComboFlags_HeightLarge);
    noteControl("From");
    if (!open) return;
    std::string label;
    for (const Element& e : app.bench.elements) {
        if (&e == &edited) continue;
        // ImGui hides the text after "##" but hashes it into the id, so elements with equal names
        // stay separate entries.
        label = e.name + "##" + std::to_string(e.id);
        const bool current = &e == ref;
        if (ImGui::Selectable(label.c_str(), current)) app.placeFromId = e.id;
        noteControl(e.name.c_str());
        if (current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void measurementRows(AppState& app, Element& e, const Element& r) {
    // From the reference to the edited element: offsets of 3 and 4 mm read as 5 mm at 53.1°.
    const double dx = e.x - r.x, dy = e.y - r.y;
    labelValue("Currently", "%s at %.1f\xC2\xB0", formatLength(std::hypot(dx, dy)).c_str(),
               std::atan2(dy, dx) * kRadToDeg);
    lengthRow("Distance", app.placeDistance, 0, 100000, nullptr, 3, 2, 0.25);
    checkRow("Along its axis", app.placeAlongAxis, "Measure along the optical axis of the reference element.");
    if (!app.placeAlongAxis)
        dragRow("Direction", app.placeDirection, 0.25f, -360, 360, "%.2f\xC2\xB0",
                "0\xC2\xB0 = +X, counter-clockwise.");

    ImGui::BeginDisabled(e.locked);
    const bool move = ImGui::Button("Move here", ImVec2(ImGui::GetContentRegionAvail().x * 0.5f - 3, 0));
    noteControl("Move here");
    ImGui::SameLine(0, 6);
    const bool aim = ImGui::Button("Aim at it", ImVec2(-FLT_MIN, 0));
    noteControl("Aim at it");
    ImGui::EndDisabled();
    // A disabled button never reports a press, so a locked element gets past both branches
    // unchanged. With the reference at (100, 50), a distance of 200 and a direction of 90°, the
    // element lands on (100, 250).
    if (move) {
        const double theta = (app.placeAlongAxis ? r.angle : app.placeDirection) * kDegToRad;
        e.x = r.x + app.placeDistance * std::cos(theta);
        e.y = r.y + app.placeDistance * std::sin(theta);
    }
    // The difference is taken the other way round from dx and dy above, so the angle points from
    // the element to the reference.
    if (aim) e.angle = std::atan2(r.y - e.y, r.x - e.x) * kRadToDeg;
}

}  // namespace

void placeByMeasurement(AppState& app, Element& edited) {
    const bool open = ImGui::TreeNodeEx("Place by measurement", ImGuiTreeNodeFlags_SpanAvailWidth);
    noteControl("Place by measurement");
    if (!open) return;
    const Element* ref = reference(app, edited);
    referenceList(app, edited, ref);
    ref = reference(app, edited);  // a choice made just now counts at once
    if (ref) measurementRows(app, edited, *ref);
    ImGui::TreePop();
}
