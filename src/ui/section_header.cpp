// Section titles: 1.86 has no SeparatorText, so the accent title and the
// line after it are drawn here with the separator-text figures of the style.
#include "ui/section_header.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/colours.h"
#include "ui/style_values.h"

void sectionHeader(const char* title) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // ImGui sets SkipItems when nothing of the window will show, for example while it is
    // collapsed.
    if (window->SkipItems) return;
    ImGui::Dummy(ImVec2(0, 4));
    const ExtraStyle& extra = extraStyle();
    const ImGuiStyle& style = ImGui::GetStyle();

    // The last argument leaves out anything after "##", as FindRenderedTextEnd does for the
    // drawing below, so the measured width matches the visible title.
    const ImVec2 textSize = ImGui::CalcTextSize(title, nullptr, true);
    const ImVec2 pos = window->DC.CursorPos;
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = textSize.y + extra.separatorTextPaddingY * 2;
    const ImRect bb(pos, ImVec2(pos.x + width, pos.y + height));
    // The space is claimed before the visibility test: a title scrolled out of view skips its
    // drawing but still counts in the content height. Id 0 makes it an item without interaction.
    ImGui::ItemSize(ImVec2(width, height), 0);
    if (!ImGui::ItemAdd(bb, 0)) return;

    const float textX = pos.x + extra.separatorTextPaddingX;
    const float textY = pos.y + extra.separatorTextPaddingY;
    ImDrawList* draw = window->DrawList;
    draw->AddText(ImVec2(textX, textY), colours::accent, title, ImGui::FindRenderedTextEnd(title));

    const float lineY = pos.y + height * extra.separatorTextAlignY;
    const float lineStart = textX + textSize.x + style.ItemSpacing.x;
    // A title that fills the row leaves no room, and then no line is drawn.
    if (lineStart < bb.Max.x && extra.separatorTextBorderSize > 0)
        draw->AddLine(ImVec2(lineStart, lineY), ImVec2(bb.Max.x, lineY), ImGui::GetColorU32(ImGuiCol_Separator),
                      extra.separatorTextBorderSize);
}
