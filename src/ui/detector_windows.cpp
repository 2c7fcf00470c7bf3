// One floating window per detector with showWindow set. Everything shown is
// read from the readouts of the last trace; the windows change only the
// detector's showWindow and the two display switches.
#include "ui/detector_windows.h"

#include <algorithm>
#include <string>
#include <vector>

#include <imgui.h>

#include "detectors/polarization_text.h"
#include "ui/detector_pictures.h"
#include "ui/detector_plots.h"
#include "ui/readout_texts.h"
#include "ui/value_fields.h"

namespace {

void figures(const DetectorReadout& r, bool inches) {
    ImGui::Separator();
    labelValue("Power received", "%s", formatPower(r.power).c_str());
    labelValue("Centroid", "%s", readoutLength(r.centroid, inches, 4, 3).c_str());
    labelValue("FWHM", "%s", readoutLength(r.fwhm, inches, 4, 3).c_str());
    // Fringes need coherent light from at least two beams, so the line is left out otherwise.
    if (r.coherentLight && r.beamCount > 1) labelValue("Fringe visibility", "%.2f", r.visibility);
    labelValue("Polarization", "%s", describePolarization(r).c_str());
}

void perWavelengthTable(const DetectorReadout& r, bool inches) {
    const ImGuiTableFlags flags = ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_RowBg;
    // EndTable may only follow a BeginTable that returned true, hence the return without it.
    if (!ImGui::BeginTable("##lines", 3, flags)) return;
    ImGui::TableSetupColumn("Wavelength");
    ImGui::TableSetupColumn("Position");
    ImGui::TableSetupColumn("Power");
    ImGui::TableHeadersRow();
    // The clipper hands out only the rows in view, so a long list costs little per frame. It
    // relies on all rows having the same height.
    ImGuiListClipper clipper;
    clipper.Begin(int(r.spectrumLines.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const SpectrumLine& line = r.spectrumLines[size_t(i)];
            // The row number keeps ids apart when two lines have the same wavelength.
            ImGui::PushID(i);
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            wavelengthSwatch(line.wavelength);
            ImGui::SameLine();
            ImGui::Text("%.1f nm", line.wavelength);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(readoutLength(line.meanPosition, inches, 4, 3).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(formatPower(line.power).c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

void moreSection(AppState& app, const Element& detector, const DetectorReadout& r) {
    if (!ImGui::CollapsingHeader("More")) return;
    // This window's scales were computed before the switch is drawn, so a click shows here in the
    // next frame, while detectors later in the list follow at once.
    ImGui::Checkbox("Same brightness scale as other detectors", &app.sharedDetectorScale);
    if (r.coherentLight) labelValue("Without interference", "%s", formatPower(r.rawPower).c_str());
    labelValue("Share of emitted", "%s", shareOfEmittedText(r.power, app.traceResult.emitted).c_str());
    if (detector.responsivity > 0)
        labelValue("Photocurrent", "%s", photocurrentText(detector.responsivity, r.power).c_str());
    labelValue("Peak irradiance", "%s", peakIrradianceText(r.peakIrradiance, app.inchUnits).c_str());
    labelValue("RMS width", "%s", readoutLength(r.rmsWidth, app.inchUnits, 4, 3).c_str());
    labelValue("Rays received", "%d", int(r.rayCount));
    if (r.rayCount > 0) {
        const LabelledText w = wavelengthFigure(r);
        labelValue(w.label, "%s", w.text.c_str());
    }
    if (r.hasPolarization) {
        labelValue("Stokes s1 s2 s3", "%s", stokesText(r).c_str());
        ImGui::TextUnformatted("Polarization ellipse");
        ImGui::SameLine(labelColumn());
        drawPolarizationEllipse(r, app.uiScale);
    }
    // An empty text means there is no dispersion to report, and the table per wavelength is then
    // left out with it.
    const std::string dispersion = dispersionText(r, app.inchUnits);
    if (!dispersion.empty()) {
        labelValue("Dispersion", "%s", dispersion.c_str());
        if (ImGui::CollapsingHeader("Per wavelength")) perWavelengthTable(r, app.inchUnits);
    }
}

void detectorWindow(AppState& app, Element& detector, int32_t ordinal, const ScaleMaxima& shared) {
    const float s = app.uiScale;
    const BenchView& v = app.view;
    const WindowPlacement place = firstUsePlacement(ordinal, v.canvasX, v.canvasY, v.canvasWidth, s);
    // Place and size apply only while the GUI library has no stored settings for this window, so
    // one the user has moved stays where it was put.
    ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(place.width, place.height), ImGuiCond_FirstUseEver);
    // The id after "###" keeps the window's place when the detector is renamed.
    const std::string title = detector.name + "###det" + std::to_string(detector.id);
    // Begin sets this to false when the close button is pressed.
    bool open = true;
    // Windows come back by themselves after start-up and a layout reset;
    // they must not take the focus from a drag or a typed value then.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin(title.c_str(), &open, flags)) {
        // A detector traced before it existed has no readout yet: show an empty one.
        const DetectorReadout& r = app.readouts[detector.id];
        SensorPictures p;
        // Entries of a std::map don't move when others are added, so the pointer holds for the
        // whole drawing.
        p.readout = &r;
        p.size = detector.size;
        p.scales = sensorScales(detector, r, shared, app.sharedDetectorScale);
        // A reversed dispersion is drawn mirrored, so that wavelengths rise from left to right.
        p.mirrored = r.dispersionReversed;
        p.shared = app.sharedDetectorScale;
        p.inches = app.inchUnits;
        p.uiScale = app.uiScale;
        p.smallFont = app.fonts.small;
        // The floor of 60 keeps the layout sums positive in a very narrow window.
        const float width = std::max(ImGui::GetContentRegionAvail().x, 60.0f);
        drawStripAndProfile(p, width);
        // The log switch lives in the application state, so all detector windows share it.
        drawSpectrum(p, width, app.spectrumLogScale);
        figures(r, app.inchUnits);
        moreSection(app, detector, r);
    }
    // Unlike EndTable, End is required even when Begin returned false.
    ImGui::End();
    if (!open) detector.showWindow = false;
}

}  // namespace

void drawDetectorWindows(AppState& app) {
    // The label column is shared with other panels' fields, so the old value is put back at the
    // end.
    const float previousColumn = labelColumn();
    setLabelColumn(132 * app.uiScale);
    setLengthUnits(app.inchUnits);
    // Taken once, before any window is drawn, and over hidden detectors too, so closing a window
    // doesn't change the brightness in the others.
    const ScaleMaxima shared = sharedScaleMaxima(app.bench, app.readouts);
    int32_t ordinal = 0;
    for (Element& e : app.bench.elements) {
        if (e.type != Detector) continue;
        if (e.showWindow) detectorWindow(app, e, ordinal, shared);
        // Hidden detectors count as well: with the second one closed, the third still gets ordinal
        // 2 and its usual first place.
        ++ordinal;
    }
    setLabelColumn(previousColumn);
}
