/*
 * Places toolbar groups by comparing the cursor plus the measured width of the next group with the
 * right limit of the row. The measuring functions read the current ImGui style and font, so they
 * need a live context and the same style the items are drawn with.
 */
#include "ui/toolbar_flow.h"

#include <imgui.h>

namespace {

float spacing() { return ImGui::GetStyle().ItemSpacing.x; }

}  // namespace

ToolbarFlow beginToolbarFlow(float left, float right) {
    ToolbarFlow flow;
    flow.left = left;
    flow.right = right;
    return flow;
}

bool toolbarGroup(ToolbarFlow& flow, float width, bool separated) {
    if (!flow.started) {
        flow.started = true;
        return false;
    }
    // A vertical separator takes no width of its own, only the spacing after it.
    const float needed = (separated ? spacing() : 0) + width;
    // The limit is inclusive: with right at 400, cursor at 300 and spacing 8, a separated group of
    // 92 stays and one of 93 wraps.
    if (ImGui::GetCursorPosX() + needed <= flow.right) return separated;
    ImGui::NewLine();
    ImGui::SetCursorPosX(flow.left);
    return false;
}

float buttonWidth(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

float checkboxWidth(const char* label) {
    const float text = ImGui::CalcTextSize(label, nullptr, true).x;
    return ImGui::GetFrameHeight() + (text > 0 ? ImGui::GetStyle().ItemInnerSpacing.x + text : 0);
}

float textWidth(const char* text) { return ImGui::CalcTextSize(text).x; }

float groupWidth(std::initializer_list<float> items) {
    float total = 0;
    for (float w : items) total += w;
    if (items.size() > 1) total += spacing() * float(items.size() - 1);
    return total;
}
