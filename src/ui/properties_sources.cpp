// The light-source section: kind, power and rays, the emission geometry of
// the kind, polarization and coherence, and the spectrum with its presets,
// its line list or its band.
#include <algorithm>
#include <iterator>

#include <imgui.h>

#include "model/normalize.h"
#include "ui/properties_sections.h"
#include "ui/property_presets.h"
#include "ui/property_rows.h"
#include "ui/section_header.h"
#include "ui/spectrum_strips.h"
#include "ui/value_fields.h"

namespace {

// Checked only by the "Add line" button; the lamp presets replace the whole list with at most five
// lines.
constexpr size_t kMaxLines = 40;

// A new kind brings the beam size and divergence that suit it; going back
// to a point source keeps whatever the record holds.
void kindRow(Element& e) {
    // The index in this array is stored directly as srcKind, so the order of the names must match
    // the values of the enum.
    static const char* const kinds[] = {"Point", "Diffuse area", "Laser", "Collimated beam"};
    // comboRow returns true only when the kind really changes, so picking the current kind again
    // does not overwrite a size or divergence the user has set.
    if (!comboRow("Type", e.srcKind, kinds, 4)) return;
    switch (e.srcKind) {
    case SourceLaser:
        e.size = 2;
        e.divergence_mrad = 1;
        break;
    case SourceCollimated:
        e.divergence_mrad = 0;
        e.size = 20;
        break;
    // The divergence is left alone, because emissionRows shows a spread angle instead for this
    // kind.
    case SourceDiffuseArea: e.size = 10; break;
    default: break;
    }
}

// Shows only the fields that belong to the current kind. The size field serves as emitter size or
// beam diameter, and the two angles differ in unit: spreadDeg is in degrees, divergence_mrad in
// milliradians (1 mrad is about 0.057°).
void emissionRows(Element& e) {
    if (e.srcKind == SourcePoint) {
        dragRow("Emission angle", e.spreadDeg, 0.25f, 0, 360, "%.1f\xC2\xB0",
                "Full angle of the emitted fan. 360\xC2\xB0 radiates in every direction.");
    } else if (e.srcKind == SourceDiffuseArea) {
        lengthRow("Emitter size", e.size, 0.1, 500, nullptr, 3, 2, 0.05);
        dragRow("Emission angle", e.spreadDeg, 0.25f, 0, 179, "%.1f\xC2\xB0",
                "Full angle; intensity falls off with the cosine (Lambertian).");
    } else {
        lengthRow("Beam diameter", e.size, 0.1, 500,
                  e.srcKind == SourceLaser ? "1/e\xC2\xB2 diameter of the Gaussian beam." : nullptr, 3, 2, 0.05);
        dragRow("Divergence", e.divergence_mrad, 0.02f, 0, 500, "%.2f mrad", "Full divergence angle.");
    }
}

void polarizationRows(Element& e) {
    sectionHeader("Polarization & coherence");
    static const char* const kinds[] = {"Unpolarized", "Linear", "Right circular", "Left circular"};
    comboRow("Polarization", e.polKind, kinds, 4);
    if (e.polKind == PolLinear)
        dragRow("Angle", e.polAngle, 0.25f, -360, 360, "%.1f\xC2\xB0",
                "0\xC2\xB0 = in the plane of the bench, 90\xC2\xB0 = vertical (perpendicular to the bench).");
    // Leaves before the coherence rows without touching the stored flag or length, so both are
    // still there when the user goes back to another kind.
    if (e.srcKind == SourceDiffuseArea) {
        ImGui::TextUnformatted("A diffuse area source is spatially incoherent.");
        return;
    }
    checkRow("Coherent", e.coherent,
             "On: beams from this source that meet on a detector add as waves (interference fringes).\n"
             "Off: their powers simply add.");
    // Tested after the checkbox has been drawn, so the length row appears or goes in the same
    // frame. The limits are in millimetres: 1e-4 is 0.1 µm and 1e7 is 10 km.
    if (e.coherent)
        lengthRow("Coherence length", e.coherenceLen, 1e-4, 1e7,
                  "Path differences much longer than this wash the fringes out.\n"
                  "HeNe laser: roughly 0.2-0.3 m; diode laser: about 1 mm; LED: a few \xC2\xB5m.",
                  3, 3, 1.0);
}

// The band each broadband kind starts with; the flat kind keeps its own.
void presetBand(Element& e) {
    switch (e.specKind) {
    case SpectrumSunlight: e.bbMin = 380, e.bbMax = 750; break;
    case SpectrumTungsten: e.bbMin = 380, e.bbMax = 780; break;
    case SpectrumDeuterium: e.bbMin = 200, e.bbMax = 700; break;
    case SpectrumFluorescent: e.bbMin = 400, e.bbMax = 720; break;
    default: break;
    }
    // Runs for the flat kind too, since it stands after the switch: 5 samples become 9, while 21
    // stay 21.
    e.bbSamples = std::max(e.bbSamples, 9);
}

void singleWavelengthRows(Element& e) {
    dragRow("Wavelength", e.wavelength, 0.5f, 200, 2000, "%.1f nm");
    rowLabel("Preset");
    const bool open = ImGui::BeginCombo("##lp", "Laser lines...", ImGuiComboFlags_HeightLarge);
    noteControl("Preset");
    if (!open) return;
    for (const LaserLinePreset& p : laserLinePresets) {
        ImGui::PushID(p.name);
        wavelengthSwatch(p.wavelength);
        ImGui::SameLine();
        // The preset only copies its number into the wavelength; no link to the preset is kept, so
        // the field above can be changed freely afterwards.
        if (ImGui::Selectable(p.name)) e.wavelength = p.wavelength;
        noteControl(p.name);
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// Edits the line list in place: one row per line with swatch, field and delete button, then a
// button that adds a line and a list of lamps that replaces them all.
void lineRows(const AppState& app, Element& e) {
    // Deletion waits until the loop is over. Erasing inside it would shift the later lines down
    // under the running index and leave the rest of the row drawing the wrong line.
    int removed = -1;
    for (size_t k = 0; k < e.lines.size(); ++k) {
        // Each row uses the same ids, "##l" and "x"; the index pushed here keeps them apart.
        ImGui::PushID(int(k));
        // The swatch sits centred on the field's line.
        const float lineY = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(lineY + ImGui::GetFrameHeight() * 0.2f);
        wavelengthSwatch(e.lines[k]);
        ImGui::SameLine(labelColumn());
        // SameLine goes back to the lowered line of the swatch, so the height is reset to the top
        // of the row for the field and the button.
        ImGui::SetCursorPosY(lineY);
        // Leaves 36 scaled pixels for the gap and the "x" button, which then fills whatever
        // remains.
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 36 * app.uiScale);
        dragDouble("##l", e.lines[k], 0.5f, 200, 2000, "%.1f nm");
        noteControl("Line");
        ImGui::SameLine();
        if (ImGui::Button("x", ImVec2(-FLT_MIN, 0))) removed = int(k);
        noteControl("x");
        ImGui::PopID();
    }
    if (removed >= 0) e.lines.erase(e.lines.begin() + removed);

    // The button call comes first in the condition so that it is still drawn when the list is
    // full; the click then has no effect. A new line goes 20 nm above the last one: from an empty
    // list, three clicks give 550, 570 and 590.
    if (ImGui::Button("Add line") && e.lines.size() < kMaxLines)
        e.lines.push_back(e.lines.empty() ? 550 : e.lines.back() + 20);
    noteControl("Add line");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    static const char* names[std::size(lampPresets)];
    // comboList wants a plain array of strings, so the names are gathered from the preset records
    // first.
    for (size_t i = 0; i < std::size(lampPresets); ++i) names[i] = lampPresets[i].name;
    // With -1 no lamp is highlighted: the list is a one-time action, and the record does not
    // remember which lamp was used.
    const int lamp = comboList("##lamps", "Lamp presets...", names, int(std::size(lampPresets)), -1);
    // Only the first `count` values are copied. The sodium doublet fills two of its five slots,
    // and the zeros behind them must not become lines.
    if (lamp >= 0) e.lines.assign(lampPresets[lamp].lines, lampPresets[lamp].lines + lampPresets[lamp].count);
}

void bandRows(const AppState& app, Element& e) {
    if (e.specKind == SpectrumTungsten)
        dragRow("Filament temp.", e.colorTemp, 5, 1000, 12000, "%.0f K",
                "Colour temperature of the black-body spectrum. 2856 K is a standard incandescent lamp.");
    // The two fields do not check each other, so From 700 and To 500 both pass their own ranges.
    // That is why the element is normalized after these rows and before the strip is drawn.
    dragRow("From", e.bbMin, 1, 180, 2000, "%.0f nm");
    dragRow("To", e.bbMax, 1, 181, 2001, "%.0f nm");
    intRow("Ray samples", e.bbSamples, 2, 41,
           "Wavelengths at which rays are traced and drawn.\n"
           "Detectors fill in the spectrum between them, so a handful is enough.");
    normalizeElement(e);  // a valid band for the strip
    spectrumStrip(e, app.uiScale, app.fonts.small);
}

void spectrumRows(const AppState& app, Element& e) {
    sectionHeader("Spectrum");
    static const char* const kinds[] = {"Single wavelength", "Spectral lines",        "Broadband (flat)",
                                        "Sunlight",          "Tungsten lamp",         "Deuterium lamp",
                                        "Compact fluorescent (CFL)"};
    // comboRow has already stored the new kind when isBroadband reads it. Changing from sunlight
    // to tungsten therefore moves the upper end to 780 nm at once, while an unchanged choice
    // leaves an edited band alone.
    if (comboRow("Spectrum", e.specKind, kinds, 7) && isBroadband(e)) presetBand(e);
    switch (e.specKind) {
    case SpectrumSingle: singleWavelengthRows(e); break;
    case SpectrumLines: lineRows(app, e); break;
    case SpectrumFlat:
    case SpectrumSunlight:
    case SpectrumTungsten:
    case SpectrumDeuterium:
    case SpectrumFluorescent: bandRows(app, e); break;
    default: break;
    }
}

}  // namespace

// Draws the whole section from top to bottom. kindRow has to come before emissionRows and
// polarizationRows, because both read srcKind to decide which rows to show, and a new kind should
// take effect in the same frame.
void sourceSection(const AppState& app, Element& e) {
    sectionHeader("Light source");
    kindRow(e);
    dragRow("Power", e.power_mW, 0.05f, 0, 1e9, "%.3f mW");
    intRow("Rays", e.rays, 1, 2001, "Rays drawn per wavelength. More rays give smoother detector profiles.");
    emissionRows(e);
    polarizationRows(e);
    spectrumRows(app, e);
}
