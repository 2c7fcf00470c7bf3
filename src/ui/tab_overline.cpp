/*
 * Paints a thin bar over the top edge of the item submitted last, with colours and thickness from
 * the shared extra style.
 */
#include "ui/tab_overline.h"

#include <imgui.h>

#include "ui/style_values.h"

void markSelectedTab() {
    const ExtraStyle& extra = extraStyle();
    if (extra.tabBarOverlineSize <= 0) return;
    const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    const ImU32 colour = focused ? extra.tabSelectedOverline : extra.tabDimmedSelectedOverline;
    // This is the tab's rectangle only until another item is submitted.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // Along the flat part of the top edge, clear of the rounded corners.
    const float inset = ImGui::GetStyle().TabRounding;
    // Too narrow for any flat part between the corners.
    if (max.x - min.x <= 2 * inset) return;
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x + inset, min.y),
                                              ImVec2(max.x - inset, min.y + extra.tabBarOverlineSize), colour);
}
