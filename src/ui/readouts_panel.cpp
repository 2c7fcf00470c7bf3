// The power bookkeeping of the last trace, the detectors with their power
// and spot size, and every element with its place. Read-only apart from the
// selection and the detector windows' check boxes.
#include "ui/readouts_panel.h"

#include <algorithm>

#include <imgui.h>

#include "ui/colours.h"
#include "ui/hover_tooltip.h"
#include "ui/readout_texts.h"
#include "ui/tab_overline.h"
#include "ui/value_fields.h"

namespace {

// Bar colours as 0xRRGGBBAA; the detected part uses the shared accent instead.
constexpr ImU32 kBarBackground = colours::rgba(0x465060FF);
constexpr ImU32 kBarAbsorbed = colours::rgba(0x78463CFF);

// Where the emitted power went: on detectors, then absorbed, over the rest.
void powerBar(const TraceResult& t, float uiScale) {
    // The layout cursor already stands one item spacing below the last row, so taking the spacing
    // off and adding 4 leaves a gap of 4 px whatever the style's spacing is.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float height = 10 * uiScale;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float top = cursor.y - spacing + 4;
    // Divides by the emitted power, so powerBar needs t.emitted above zero; powerTab checks that.
    // The clamp keeps a part larger than the whole inside the bar. 0.5 mW of 2 mW on a bar 200 px
    // wide gives 50 px.
    auto share = [&](double part) { return float(std::clamp(part / t.emitted, 0.0, 1.0)) * width; };
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 min(cursor.x, top);
    dl->AddRectFilled(min, ImVec2(min.x + width, top + height), kBarBackground, 3);
    // Both fills start at the left edge: the longer one covers detected plus absorbed, then the
    // detected one is painted over it. With 50 % detected and 20 % absorbed on 200 px, 140 px are
    // filled first and 100 px over them, which leaves 40 px for the absorbed part. In the reverse
    // order the detected part would be hidden.
    const float lost = share(t.onDetectors + t.absorbed), detected = share(t.onDetectors);
    if (lost > 0) dl->AddRectFilled(min, ImVec2(min.x + lost, top + height), kBarAbsorbed, 3);
    if (detected > 0) dl->AddRectFilled(min, ImVec2(min.x + detected, top + height), colours::accent, 3);
    // Draw list calls do not move the layout, so the space is reserved here. ImGui adds one item
    // spacing after the Dummy, which is why it is taken off: the next item starts 8 px below the
    // bar.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height + 8 - spacing));
}

void powerTab(const AppState& app) {
    const TraceResult& t = app.traceResult;
    labelValue("Emitted", "%s", formatPower(t.emitted).c_str());
    labelValue("On detectors", "%s", powerShareText(t.onDetectors, t.emitted).c_str());
    labelValue("Absorbed / lost", "%s", powerShareText(t.absorbed, t.emitted).c_str());
    labelValue("Leaves the bench", "%s", powerShareText(t.leftBench, t.emitted).c_str());
    // Without emitted power the shares have no whole to refer to, and the bar would divide by
    // zero.
    if (t.emitted > 0) powerBar(t, app.uiScale);
    ImGui::Separator();
    labelValue("Source rays", "%d", int(t.sourceRays));
    labelValue("Ray segments", "%s", segmentCountText(t.segments.size(), t.limitReached).c_str());
    labelValue("Elements", "%d", int(app.bench.elements.size()));
}

constexpr ImGuiTableFlags kTableFlags =
    ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg;

// Both tables write the same selectedId, so a click in one also highlights the element's row in
// the other. The flags decide whether the click area is the cell or the whole row.
void nameCell(AppState& app, const Element& e, ImGuiSelectableFlags flags) {
    if (ImGui::Selectable(e.name.c_str(), app.selectedId == e.id, flags)) app.selectedId = e.id;
}

void detectorsTab(AppState& app) {
    // EndTable may only follow a BeginTable that returned true, hence the early return.
    if (!ImGui::BeginTable("dt", 4, kTableFlags)) return;
    ImGui::TableSetupColumn("Detector", ImGuiTableColumnFlags_WidthStretch, 3);
    ImGui::TableSetupColumn("Power", ImGuiTableColumnFlags_WidthStretch, 2);
    ImGui::TableSetupColumn("Spot RMS", ImGuiTableColumnFlags_WidthStretch, 2);
    ImGui::TableSetupColumn("Window", ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableHeadersRow();
    for (Element& e : app.bench.elements) {
        if (e.type != Detector) continue;
        // A detector added since the last trace has no readout yet: an empty one.
        const DetectorReadout& r = app.readouts[e.id];
        // Each row's check box has the same label "##w", and two elements may share a name; the
        // element id keeps their ImGui ids apart. Pushes and pops must stay balanced within the
        // row.
        ImGui::PushID(e.id);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // No row-wide selectable here: it would lie over the check box in the last column and
        // compete for its clicks.
        nameCell(app, e, 0);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(formatPower(r.power).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(readoutLength(r.rmsWidth, app.inchUnits, 4, 3).c_str());
        ImGui::TableNextColumn();
        ImGui::Checkbox("##w", &e.showWindow);
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void elementsTab(AppState& app) {
    if (!ImGui::BeginTable("et", 4, kTableFlags | ImGuiTableFlags_ScrollY)) return;
    const bool inches = app.inchUnits;
    // Keeps the header row in view while the rows scroll; it has to be set before the first row is
    // submitted.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch, 3.2f);
    ImGui::TableSetupColumn(coordinateHeader('X', inches), ImGuiTableColumnFlags_WidthStretch, 1.5f);
    ImGui::TableSetupColumn(coordinateHeader('Y', inches), ImGuiTableColumnFlags_WidthStretch, 1.5f);
    ImGui::TableSetupColumn("Angle", ImGuiTableColumnFlags_WidthStretch, 1.4f);
    ImGui::TableHeadersRow();
    for (const Element& e : app.bench.elements) {
        ImGui::PushID(e.id);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        nameCell(app, e, ImGuiSelectableFlags_SpanAllColumns);
        delayedTooltip(describeElement(e).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(coordinateText(e.x, inches).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(coordinateText(e.y, inches).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(angleText(e.angle).c_str());
        ImGui::PopID();
    }
    ImGui::EndTable();
}

}  // namespace

void drawReadoutsPanel(AppState& app) {
    // The label column is shared with other users of the value fields, so the old width is kept
    // and put back at the end, outside the tab bar's block so that it also happens when the bar is
    // not drawn.
    const float previousColumn = labelColumn();
    setLabelColumn(138 * app.uiScale);
    if (ImGui::BeginTabBar("rt")) {
        if (ImGui::BeginTabItem("Power")) {
            markSelectedTab();
            powerTab(app);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Detectors")) {
            markSelectedTab();
            detectorsTab(app);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Elements")) {
            markSelectedTab();
            elementsTab(app);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    setLabelColumn(previousColumn);
}
