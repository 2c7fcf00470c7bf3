// typeSection and the short sections: detector, aperture, polarizer, wave
// plate and beam block.
#include "ui/properties_sections.h"

#include <cmath>

#include <imgui.h>

#include "ui/property_rows.h"
#include "ui/section_header.h"
#include "ui/value_fields.h"

namespace {

constexpr const char* kAxisTooltip = "0\xC2\xB0 = in the plane of the bench, 90\xC2\xB0 = vertical.";

// The figures only appear once the detector has received light: every
// detector has an entry after a trace, an empty one when nothing reached it.
void detectorSection(const AppState& app, Element& e) {
    sectionHeader("Detector");
    lengthRow("Active width", e.size, 0.5, 500, nullptr, 3, 2, 0.05);
    intRow("Pixels", e.pixels, 8, 4096);
    dragRow("Responsivity", e.responsivity, 0.005f, 0, 100, "%.3f A/W");
    checkRow("Show window", e.showWindow);
    const auto it = app.readouts.find(e.id);
    // The end test must come first, since an element without an entry has nothing to dereference.
    if (it != app.readouts.end() && it->second.rayCount > 0) {
        labelValue("Power received", "%s", formatPower(it->second.power).c_str());
        // The cast matches "%d", which reads an int from the variable arguments.
        labelValue("Rays", "%d", int(it->second.rayCount));
    }
    ImGui::TextWrapped("Only the green face is sensitive; aim it at the incoming light.");
}

void apertureSection(Element& e) {
    sectionHeader("Aperture / slit");
    lengthRow("Opening", e.opening, 0, 500, nullptr, 4, 2, 0.01);
    lengthRow("Outer size", e.size, 1, 500, nullptr, 3, 2, 0.05);
}

// Extinction is edited in decibels; none at all reads as the 80 dB end.
void polarizerSection(Element& e) {
    sectionHeader("Linear polarizer");
    dragRow("Transmission axis", e.axisDeg, 0.25f, -360, 360, "%.1f\xC2\xB0", kAxisTooltip);
    percentRow("Transmission", e.polT, "Transmission for light polarized along the axis.");
    // The record holds a power ratio: 0.0001 gives -10 * -4 = 40 dB. Zero has no logarithm, hence
    // the separate case.
    double dB = e.extinction <= 0 ? 80 : -10 * std::log10(e.extinction);
    // The ratio is written back only after an edit. Otherwise, just showing an element with an
    // extinction of 0 would turn it into 1e-8, the value of 80 dB.
    if (dragRow("Extinction", dB, 0.1f, 0, 80, "%.0f dB",
                "Power leaking through for light polarized across the axis.\n40 dB = 1/10 000."))
        e.extinction = std::pow(10.0, -dB / 10);
    lengthRow("Diameter", e.size, 1, 500, nullptr, 3, 2, 0.05);
}

// A row built by hand, because three controls share the line. The two buttons write the retardance
// in waves before the field is drawn, so the field shows 0.25 or 0.5 in the frame of the click.
void wavePlateSection(Element& e) {
    sectionHeader("Wave plate");
    rowLabel("Retardance");
    if (ImGui::Button("\xCE\xBB/4")) e.retardWaves = 0.25;
    noteControl("\xCE\xBB/4");
    ImGui::SameLine();
    if (ImGui::Button("\xCE\xBB/2")) e.retardWaves = 0.5;
    noteControl("\xCE\xBB/2");
    ImGui::SameLine();
    // The width that rowLabel sets holds for one item only and went to the first button, so the
    // field needs its own.
    ImGui::SetNextItemWidth(-FLT_MIN);
    dragDouble("##ret", e.retardWaves, 0.005f, 0, 100, "%.3f waves");
    noteControl("Retardance");
    dragRow("Fast axis", e.axisDeg, 0.25f, -360, 360, "%.1f\xC2\xB0", kAxisTooltip);
    dragRow("Design wavelength", e.designWl, 0.5f, 200, 2000, "%.1f nm",
            "Wavelength at which the retardance is exact (zero-order plate).");
    lengthRow("Diameter", e.size, 1, 500, nullptr, 3, 2, 0.05);
}

void beamBlockSection(Element& e) {
    sectionHeader("Beam block");
    lengthRow("Width", e.size, 1, 500, nullptr, 3, 2, 0.05);
}

}  // namespace

// Picks the one section to draw from the element's type. Each section edits the element in place,
// and several types share a field: size is the detector's active width, the polarizer's diameter
// and the block's width.
void typeSection(AppState& app, Element& e) {
    switch (e.type) {
    case Source: sourceSection(app, e); break;
    case Mirror: mirrorSection(e); break;
    case Lens: lensSection(app, e); break;
    case Grating: gratingSection(app, e); break;
    case BeamSplitter: beamSplitterSection(e); break;
    case Dichroic: dichroicSection(app, e); break;
    case Detector: detectorSection(app, e); break;
    case Aperture: apertureSection(e); break;
    case Polarizer: polarizerSection(e); break;
    case WavePlate: wavePlateSection(e); break;
    // A new element type without a case lands here and gets a Width row bound to its size. Having
    // a default also keeps the usual compiler warning about unhandled enum values silent.
    default: beamBlockSection(e); break;
    }
}
