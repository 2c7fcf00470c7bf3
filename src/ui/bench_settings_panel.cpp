// The settings of the bench and of every trace, one row each: the label
// (with its tooltip) and the widget from the label column to the line's end.
// Edits go straight into the bench and the application state; the frame
// driver sees the change and traces again.
#include "ui/bench_settings_panel.h"

#include <cfloat>

#include <imgui.h>

#include "ui/hover_tooltip.h"
#include "ui/section_header.h"
#include "ui/value_fields.h"

namespace {

// The row's label; the next widget starts at the label column and fills the line.
void rowLabel(const char* label, const char* tooltip = nullptr) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    if (tooltip) delayedTooltip(tooltip);
    ImGui::SameLine(labelColumn());
    ImGui::SetNextItemWidth(-FLT_MIN);
}

// A row whose widget is "##v" inside an id scope named after the label.
struct Row {
    explicit Row(const char* label, const char* tooltip = nullptr) {
        rowLabel(label, tooltip);
        ImGui::PushID(label);
    }
    ~Row() { ImGui::PopID(); }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
};

bool intDrag(const char* label, int32_t& value, int32_t lo, int32_t hi, const char* tooltip) {
    Row row(label, tooltip);
    return ImGui::DragInt("##v", &value, 0.25f, lo, hi, "%d", ImGuiSliderFlags_AlwaysClamp);
}

void checkRow(const char* label, bool& value, const char* tooltip = nullptr) {
    Row row(label, tooltip);
    ImGui::Checkbox("##v", &value);
}

void breadboard(AppState& app) {
    sectionHeader("Breadboard");
    Bench& b = app.bench;
    if (intDrag("Width", b.boardWidth, 2, 120, "Breadboard width in inches.")) app.fitRequested = true;
    if (intDrag("Depth", b.boardDepth, 2, 120, "Breadboard depth in inches.")) app.fitRequested = true;
    rowLabel("Size");
    ImGui::Text("%.1f x %.1f mm", b.boardWidth * 25.4, b.boardDepth * 25.4);
    rowLabel("Holes");
    ImGui::Text("%d  (1/4 in, 1 in pitch)", int(b.boardWidth * b.boardDepth));
    checkRow("Show holes", app.showHoles);
}

void rays(AppState& app) {
    sectionHeader("Rays");
    checkRow("Show rays", app.showRays);
    checkRow("Interference", app.interference,
             "Sum light from coherent sources (lasers) as waves at detectors,\n"
             "with polarization and coherence length.\nOff: powers simply add.");
    rowLabel("Brightness");
    ImGui::SliderFloat("##ra", &app.rayBrightness, 0.1f, 1.0f, "%.2f");
    rowLabel("Line width");
    ImGui::SliderFloat("##rw", &app.rayWidth, 0.5f, 3.0f, "%.1f px");

    TraceSettings& t = app.traceSettings;
    intDrag("Max. interactions", t.maxInteractions, 2, 200, "A ray is dropped after this many surfaces.");
    {
        Row row("Drop rays below", "Rays weaker than this share of their starting power are not traced further.");
        // Shown in per cent, stored as a fraction.
        double percent = t.dropFraction * 100;
        const double lo = 0.001, hi = 20;
        if (ImGui::DragScalar("##v", ImGuiDataType_Double, &percent, 0.01f, &lo, &hi, "%.3f %%",
                              ImGuiSliderFlags_AlwaysClamp))
            t.dropFraction = percent / 100;
    }
    {
        Row row("Draw beyond board");
        lengthField("##v", t.beyondBoard, 0, 2000, 2, 0, 1);
    }
}

void display(AppState& app) {
    sectionHeader("Display");
    checkRow("Element labels", app.showLabels);
    checkRow("Shared detector scale", app.sharedDetectorScale,
             "All detector windows use the same brightness scale,\n"
             "so a dimmer image really means less light (per unit length of sensor).");
    Row row("Units", "Positions, focal lengths, radii, diameters and other lengths.\n"
                     "Any length field also accepts a typed unit, e.g. 25 mm or 1 in.");
    static const char* const items[] = {"Inches", "Millimetres"};
    int item = app.inchUnits ? 0 : 1;
    if (ImGui::Combo("##v", &item, items, 2)) {
        app.inchUnits = item == 0;
        // The rest of this frame already shows the new unit.
        setLengthUnits(app.inchUnits);
    }
}

}  // namespace

void drawBenchPanel(AppState& app) {
    const float previousColumn = labelColumn();
    setLabelColumn(138 * app.uiScale);
    breadboard(app);
    rays(app);
    display(app);
    setLabelColumn(previousColumn);
}
