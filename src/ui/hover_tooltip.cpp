// Hover delay for tooltips: 1.86 shows tooltips at once, so the item under
// the pointer is tracked here together with the time it was first hovered.
#include "ui/hover_tooltip.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <limits>

namespace {

// One item can be hovered at a time, so one record is enough. It is reset
// when a frame passes without the item being asked about.
struct HoverTrack {
    ImGuiID key = 0;
    double since = 0;
    int lastFrame = -10;
    const ImGuiContext* context = nullptr;
};
HoverTrack track;

ImGuiID lastItemKey() {
    ImGuiContext& g = *GImGui;
    if (g.LastItemData.ID != 0) return g.LastItemData.ID;
    // Plain text items have no id: tell them apart by window and place.
    const ImRect& r = g.LastItemData.Rect;
    const float key[5] = {r.Min.x, r.Min.y, r.Max.x, r.Max.y, 0};
    return ImHashData(key, sizeof key, g.CurrentWindow ? g.CurrentWindow->ID : 0);
}

}  // namespace

bool hoveredLongEnough() {
    if (!ImGui::IsItemHovered()) return false;
    const ImGuiID key = lastItemKey();
    const int frame = ImGui::GetFrameCount();
    const double now = ImGui::GetTime();
    if (key != track.key || track.lastFrame < frame - 1 || track.context != GImGui) {
        track.key = key;
        track.since = now;
        track.context = GImGui;
    }
    track.lastFrame = frame;
    return now - track.since >= kTooltipDelay;
}

double pendingTooltipTime() {
    const double due = track.since + kTooltipDelay;
    const bool waiting = track.context == GImGui && track.lastFrame == ImGui::GetFrameCount() && ImGui::GetTime() < due;
    return waiting ? due : std::numeric_limits<double>::infinity();
}

void delayedTooltip(const char* text) {
    if (hoveredLongEnough()) ImGui::SetTooltip("%s", text);
}
