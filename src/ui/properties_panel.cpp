// The common rows of every element, in order: title, name, position and
// angle, lock, fine axial offset, the lens anchor, the placement tool, the
// type section, then the foot buttons. Edits go straight into the element;
// the frame driver records them once no field is active.
#include "ui/properties_panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "model/normalize.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "ui/edit_commands.h"
#include "ui/properties_placement.h"
#include "ui/properties_sections.h"
#include "ui/property_rows.h"
#include "ui/section_header.h"
#include "ui/value_fields.h"

namespace {

void nothingSelected() {
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::TextUnformatted("Nothing selected.");
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::TextWrapped(
        "Pick an element from the Elements panel and click on the bench to place it, or click an element on the "
        "bench to edit it.");
}

void title(const AppState& app, const Element& e) {
    if (app.fonts.large) ImGui::PushFont(app.fonts.large);
    ImGui::TextUnformatted(describeElement(e).c_str());
    if (app.fonts.large) ImGui::PopFont();
}

// The name is edited in a 128-byte buffer; a longer name is cut at a
// character boundary so the field never holds half a UTF-8 sequence.
void nameRow(Element& e) {
    char buffer[128];
    size_t n = std::min(e.name.size(), sizeof buffer - 1);
    if (n < e.name.size())
        while (n > 0 && (static_cast<unsigned char>(e.name[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, e.name.data(), n);
    buffer[n] = '\0';
    rowLabel("Name");
    if (ImGui::InputText("##name", buffer, sizeof buffer)) e.name = buffer;
    noteControl("Name");
}

void positionRows(Element& e) {
    sectionHeader("Position");
    ImGui::BeginDisabled(e.locked);
    lengthRow("X", e.x, -100000, 100000, "Distance from the left edge of the breadboard.", 3, 2, 0.25);
    lengthRow("Y", e.y, -100000, 100000, "Distance from the bottom edge of the breadboard.", 3, 2, 0.25);
    // A copy: the angle is brought into (-180, 180] at the end of the panel.
    double angle = e.angle;
    if (dragRow("Angle", angle, 0.25f, -3600, 3600, "%.2f\xC2\xB0",
                "Direction of the optical axis, counter-clockwise from +X."))
        e.angle = angle;
    ImGui::EndDisabled();
    checkRow("Locked", e.locked, "Locked elements cannot be moved or rotated with the mouse.");
}

void fineOffsetRow(const AppState& app, Element& e) {
    rowLabel("Fine axial offset",
             "Moves the element along its own axis by tiny amounts, like a micrometer screw.\n"
             "Moving a mirror by half a wavelength shifts interference fringes by one whole fringe.\n"
             "Drag (hold Alt for finer steps) or Ctrl+click to type.");
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 62 * app.uiScale);
    const char* format = std::fabs(e.piston_um) < 10 ? "%+.4f \xC2\xB5m" : "%+.2f \xC2\xB5m";
    dragDouble("##piston", e.piston_um, 0.002f, -10000, 10000, format);
    noteControl("Fine axial offset");
    ImGui::SameLine();
    if (ImGui::Button("Zero", ImVec2(-FLT_MIN, 0))) e.piston_um = 0;
    noteControl("Zero");
}

// Switching the reference point keeps the lens body where it is: the stored
// position moves to the new point instead.
void anchorRow(Element& e) {
    static const char* const anchors[] = {"Lens centre", "Front nodal point", "Rear nodal point"};
    int32_t anchor = e.anchor;
    if (!comboRow("Position refers to", anchor, anchors, 3,
                  "Which point of the lens the X / Y position describes.\n"
                  "Use a nodal point to place the lens exactly one focal length from something."))
        return;
    const BenchVec body = bodyCentre(e);
    const BenchVec offset = pistonOffset(e);
    e.anchor = anchor;
    e.x = body.x - offset.x;
    e.y = body.y - offset.y;
    if (anchor == AnchorCentre) return;
    const LensData d = lensData(e, referenceWavelength);
    const double n = anchor == AnchorFrontNodal ? d.nodalFront : d.nodalRear;
    e.x += n * std::cos(e.angle * kDegToRad);
    e.y += n * std::sin(e.angle * kDegToRad);
}

// Duplicate and Delete change the element list, so they run after the
// element has been used for the last time.
void footButtons(AppState& app, Element& e) {
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, 2));
    const float width = (ImGui::GetContentRegionAvail().x - 12) / 3;
    const bool duplicate = ImGui::Button("Duplicate", ImVec2(width, 0));
    noteControl("Duplicate");
    ImGui::SameLine(0, 6);
    const bool flip = ImGui::Button("Flip 180\xC2\xB0", ImVec2(width, 0));
    noteControl("Flip 180\xC2\xB0");
    ImGui::SameLine(0, 6);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.42f, 0.17f, 0.15f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.62f, 0.22f, 0.18f, 1));
    const bool remove = ImGui::Button("Delete", ImVec2(width, 0));
    noteControl("Delete");
    ImGui::PopStyleColor(2);

    if (flip) {
        e.angle += 180;
        normalizeElement(e);
    }
    if (duplicate) duplicateSelected(app);
    if (remove) deleteSelected(app);
}

}  // namespace

void propertiesPanel(AppState& app) {
    // Other panels of the frame set their own column before this one.
    setLengthUnits(app.inchUnits);
    setLabelColumn(150 * app.uiScale);

    Element* found = findElement(app.bench, app.selectedId);
    if (!found) {
        nothingSelected();
        return;
    }
    Element& e = *found;
    title(app, e);
    nameRow(e);
    positionRows(e);
    if (e.type != Source) fineOffsetRow(app, e);
    if (e.type == Lens) anchorRow(e);
    placeByMeasurement(app, e);
    ImGui::PushID("type");
    typeSection(app, e);
    ImGui::PopID();
    normalizeElement(e);
    footButtons(app, e);
}
