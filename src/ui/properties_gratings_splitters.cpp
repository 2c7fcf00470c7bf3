// The grating, beam splitter and dichroic sections: what goes where, by
// order, by share or by wavelength.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include <imgui.h>

#include "model/units.h"
#include "ui/properties_sections.h"
#include "ui/property_presets.h"
#include "ui/property_rows.h"
#include "ui/section_header.h"
#include "ui/spectrum_strips.h"
#include "ui/value_fields.h"

namespace {

// Limit for the Add range button, which stays visible at twelve ranges but then adds nothing.
constexpr size_t kMaxBands = 12;

// A two-way choice stored as a flag.
bool flagCombo(const char* label, bool& flag, const char* off, const char* on) {
    const char* const items[] = {off, on};
    // The combo works on an integer, so the flag passes through a copy and is written back only
    // when the choice changes.
    int32_t index = flag ? 1 : 0;
    if (!comboRow(label, index, items, 2)) return false;
    flag = index == 1;
    return true;
}

// The grating equation at normal incidence, sin theta = m lambda / period,
// for each traced order.
void diffractionAngles(AppState& app, const Element& e) {
    sectionHeader("Diffraction angles");
    dragRow("At wavelength", app.anglesWavelength, 0.5f, 200, 2000, "%.1f nm");
    ImGui::Text("Normal incidence, period %.3f \xC2\xB5m", 1000 / e.linesPerMm);
    const int orders = std::clamp(e.maxOrder, 1, 3);
    for (int m = 1; m <= orders; ++m) {
        char title[32];
        std::snprintf(title, sizeof title, "Order \xC2\xB1%d", m);
        // The wavelength in nm times 1e-6 is in mm, so the product with lines per mm has no unit.
        // At 500 nm and 600 lines/mm the first order gives 0.3, or 17.46 degrees; at 1200 lines/mm
        // the second gives 1.2, for which asin has no real result.
        const double s = m * app.anglesWavelength * 1e-6 * e.linesPerMm;
        if (s < 1) labelValue(title, "%.2f\xC2\xB0", std::asin(s) * kRadToDeg);
        else labelValue(title, "does not propagate");
    }
}

void bandList(const AppState& app, Element& e) {
    // The row to remove is noted and erased after the loop, so the list keeps its length and
    // indices while its rows are drawn.
    int removed = -1;
    for (size_t k = 0; k < e.bands.size(); ++k) {
        // The field labels repeat from row to row; the index keeps their IDs distinct.
        ImGui::PushID(int(k));
        const float width = (ImGui::GetContentRegionAvail().x - 40 * app.uiScale) / 2;
        ImGui::SetNextItemWidth(width);
        dragDouble("##lo", e.bands[k].first, 1, 200, 2000, "%.0f nm");
        noteControl("From");
        ImGui::SameLine(0, 4);
        ImGui::SetNextItemWidth(width);
        dragDouble("##hi", e.bands[k].second, 1, 200, 2000, "%.0f nm");
        noteControl("To");
        ImGui::SameLine();
        if (ImGui::Button("x", ImVec2(-FLT_MIN, 0))) removed = int(k);
        noteControl("x");
        ImGui::PopID();
    }
    if (removed >= 0) e.bands.erase(e.bands.begin() + removed);

    // The button call stands first in the condition, so it is drawn even when the list is full.
    if (ImGui::Button("Add range") && e.bands.size() < kMaxBands) e.bands.emplace_back(600.0, 700.0);
    noteControl("Add range");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    static const char* names[std::size(dichroicPresets)];
    for (size_t i = 0; i < std::size(dichroicPresets); ++i) names[i] = dichroicPresets[i].name;
    // Passing -1 as the current entry leaves no preset marked: picking one is a single action that
    // replaces the whole list, and later edits to the ranges are not tied to it.
    const int chosen = comboList("##dp", "Presets...", names, int(std::size(dichroicPresets)), -1);
    if (chosen >= 0) {
        const DichroicPreset& p = dichroicPresets[chosen];
        e.bands.clear();
        for (int i = 0; i < p.count; ++i) e.bands.emplace_back(p.bands[i][0], p.bands[i][1]);
    }
}

}  // namespace

void gratingSection(AppState& app, Element& e) {
    sectionHeader("Diffraction grating");
    flagCombo("Type", e.gratingReflective, "Transmission", "Reflection");
    dragRow("Groove density", e.linesPerMm, 1, 1, 5000, "%.0f lines/mm");
    lengthRow("Width", e.size, 1, 500, nullptr, 3, 2, 0.05);
    intRow("Highest order", e.maxOrder, 1, 3, "Orders -N ... +N are traced (plus the zero order).");
    sectionHeader("Efficiency per order");
    percentRow("Zero order", e.eff[0]);
    percentRow("1st (each side)", e.eff[1]);
    // Efficiencies are indexed by order. Lowering the highest order hides the rows above it but
    // leaves their values in the element, so they return when it is raised again.
    if (e.maxOrder >= 2) percentRow("2nd (each side)", e.eff[2]);
    if (e.maxOrder >= 3) percentRow("3rd (each side)", e.eff[3]);
    // Drawn last, so the angles already use the groove density and highest order edited above in
    // this frame.
    diffractionAngles(app, e);
}

void beamSplitterSection(Element& e) {
    sectionHeader("Beam splitter");
    flagCombo("Style", e.cube, "Plate", "Cube");
    flagCombo("Type", e.polarizing, "Non-polarizing", "Polarizing (PBS)");
    lengthRow(e.cube ? "Diagonal" : "Width", e.size, 1, 500, nullptr, 3, 2, 0.05);
    if (e.polarizing) {
        ImGui::TextWrapped("Reflects s (vertical) and transmits p (in the bench plane).");
        // The share rows do not apply to the polarizing type; their values stay in the element for
        // a switch back.
        return;
    }
    percentRow("Reflected", e.splitR);
    percentRow("Absorbed", e.splitLoss);
    // Not stored but derived as the remainder: 0.5 reflected and 0.1 absorbed show 40.0 %. The two
    // shares can be edited to more than 1 together, and the display then stops at 0.
    labelValue("Transmitted", "%.1f %%", std::max(0.0, 1 - e.splitR - e.splitLoss) * 100);
}

void dichroicSection(const AppState& app, Element& e) {
    sectionHeader("Dichroic mirror");
    lengthRow("Width", e.size, 1, 500, nullptr, 3, 2, 0.05);
    percentRow("Reflectance in band", e.bandR);
    percentRow("Transmittance outside", e.passT);
    sectionHeader("Reflective ranges");
    // The strip is drawn before the list is edited, so a changed range shows in it from the next
    // frame.
    bandStrip(e.bands, app.uiScale, app.fonts.small);
    bandList(app, e);
}
