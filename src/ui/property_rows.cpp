/*
 * Builds labelled rows around ImGui widgets that edit a value in place and report whether it
 * changed. Most rows pass through one helper that opens an id scope, draws the label, runs the
 * widget and notes it; the drop-down does these steps itself. Number fields other than lengths end
 * in one shared drag function that handles Escape. The control log and the start of the current
 * edit are file-wide state without locking, so all calls belong on the GUI thread.
 */
#include "ui/property_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/hover_tooltip.h"
#include "ui/value_fields.h"

namespace {

// Borrowed, not owned: the caller must keep the vector alive until it sets another log or nullptr.
std::vector<DrawnControl>* gLog = nullptr;

// The value a drag field had when its edit began; one field is edited at a
// time. Both int32 and double values fit a double exactly.
struct EditStart {
    // 0 means that no edit is under way.
    ImGuiID id = 0;
    double value = 0;
};
EditStart gEditStart;

bool escapePressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

template <typename T>
bool dragScalar(const char* id, ImGuiDataType type, T& value, float speed, T min, T max, const char* format) {
    // Taken before the widget runs, because the widget may already write to the value in the frame
    // that activates it.
    const T before = value;
    bool changed = ImGui::DragScalar(id, type, &value, speed, &min, &max, format, ImGuiSliderFlags_AlwaysClamp);
    const ImGuiID item = ImGui::GetItemID();
    if (ImGui::IsItemActivated()) gEditStart = {item, double(before)};
    // The id test makes sure that a start value remembered for another field is not written into
    // this one.
    if (ImGui::IsItemDeactivated() && gEditStart.id == item) {
        // The library has put back its rounded text; put back the value.
        if (escapePressed()) {
            // With "%.1f", a value of 632.8167 comes back from the library as 632.8; this line
            // restores 632.8167.
            value = T(gEditStart.value);
            // Compared with the start of this frame, not of the edit, so callers hear of a change
            // only if the value differs from what they last saw.
            changed = value != before;
        }
        gEditStart.id = 0;
    }
    return changed;
}

// A labelled row around one widget drawn by `widget` (returns changed).
template <typename Widget>
bool row(const char* label, const char* tooltip, Widget&& widget) {
    ImGui::PushID(label);
    rowLabel(label, tooltip);
    const bool changed = widget();
    // Must directly follow the widget, since noteControl reads ImGui's last item; anything drawn
    // in between would be recorded instead.
    noteControl(label);
    ImGui::PopID();
    return changed;
}

}  // namespace

void setControlLog(std::vector<DrawnControl>* log) { gLog = log; }

void noteControl(const char* name) {
    if (!gLog) return;
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    gLog->push_back({name, ImGui::GetItemID(), lo.x, lo.y, hi.x, hi.y});
}

void rowLabel(const char* label, const char* tooltip) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    if (tooltip) delayedTooltip(tooltip);
    ImGui::SameLine(labelColumn());
    // Stretches the next item to the right edge. It applies to that one item only, so rows with
    // several controls set the width again.
    ImGui::SetNextItemWidth(-FLT_MIN);
}

bool dragDouble(const char* id, double& value, float speed, double min, double max, const char* format) {
    return dragScalar(id, ImGuiDataType_Double, value, speed, min, max, format);
}

bool dragInt(const char* id, int32_t& value, float speed, int32_t min, int32_t max, const char* format) {
    return dragScalar(id, ImGuiDataType_S32, value, speed, min, max, format);
}

bool checkRow(const char* label, bool& value, const char* tooltip) {
    return row(label, tooltip, [&] { return ImGui::Checkbox("##v", &value); });
}

bool dragRow(const char* label, double& value, float speed, double min, double max, const char* format,
             const char* tooltip) {
    return row(label, tooltip, [&] { return dragDouble("##v", value, speed, min, max, format); });
}

bool intRow(const char* label, int32_t& value, int32_t min, int32_t max, const char* tooltip) {
    return row(label, tooltip, [&] { return dragInt("##v", value, 0.25f, min, max, "%d"); });
}

bool lengthRow(const char* label, double& mm, double min, double max, const char* tooltip, int decimalsIn,
               int decimalsMm, double step) {
    return row(label, tooltip, [&] { return lengthField("##v", mm, min, max, decimalsIn, decimalsMm, step); });
}

bool percentRow(const char* label, double& fraction, const char* tooltip) {
    return row(label, tooltip, [&] {
        double percent = fraction * 100;
        // The percentage is a copy made for this frame. The fraction is written only after a
        // change, so drawing the row does not add rounding from multiplying and dividing by 100.
        if (!dragDouble("##v", percent, 0.2f, 0.0, 100.0, "%.1f %%")) return false;
        fraction = percent / 100;
        return true;
    });
}

int comboList(const char* id, const char* preview, const char* const* items, int count, int current,
              const char* noteAs) {
    int chosen = -1;
    const bool open = ImGui::BeginCombo(id, preview, ImGuiComboFlags_HeightLarge);
    // Noted before the early return, so that a closed list is in the log as well.
    noteControl(noteAs ? noteAs : id);
    if (!open) return -1;
    for (int i = 0; i < count; ++i) {
        const bool selected = i == current;
        if (ImGui::Selectable(items[i], selected)) chosen = i;
        noteControl(items[i]);
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return chosen;
}

bool comboRow(const char* label, int32_t& index, const char* const* items, int count, const char* tooltip) {
    ImGui::PushID(label);
    rowLabel(label, tooltip);
    // An index outside the list gives an empty preview instead of reading past the array.
    const char* preview = index >= 0 && index < count ? items[index] : "";
    // Noted under the label, because "##v" is the same for every row and would not tell them
    // apart.
    const int chosen = comboList("##v", preview, items, count, index, label);
    ImGui::PopID();
    // Picking the current entry again counts as no change; callers that load defaults on a change
    // rely on this.
    if (chosen < 0 || chosen == index) return false;
    index = chosen;
    return true;
}
