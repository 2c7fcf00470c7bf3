// The selected one of the "Bench & rays" / "Readouts" tabs carries the accent
// line along its top (full accent in the focused tile, dimmed otherwise),
// read from the frame's draw list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "examples/examples.h"
#include "headless_gui.h"
#include "ui/style_values.h"

namespace {

struct Box {
    ImVec2 min{FLT_MAX, FLT_MAX};
    ImVec2 max{-FLT_MAX, -FLT_MAX};
};

// The bounding box of the vertices of one colour in a band of the list.
std::optional<Box> verticesOfColour(const ImDrawList& list, ImU32 colour, float top, float bottom) {
    Box box;
    bool any = false;
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (v.col != colour || v.pos.y < top || v.pos.y > bottom) continue;
        any = true;
        box.min = ImVec2(std::min(box.min.x, v.pos.x), std::min(box.min.y, v.pos.y));
        box.max = ImVec2(std::max(box.max.x, v.pos.x), std::max(box.max.y, v.pos.y));
    }
    if (!any) return std::nullopt;
    return box;
}

void click(HeadlessGui& gui, ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    gui.frame();
    io.MouseDown[0] = true;
    gui.frame();
    io.MouseDown[0] = false;
    gui.frame();
}

}  // namespace

TEST(SideTabs, SelectedTabCarriesTheAccentLine) {
    for (float scale : {1.0f, 1.5f}) {
        HeadlessGui gui(scale);
        adoptBench(gui.app, buildExample(0));
        gui.frame();
        gui.frame();
        ImGuiWindow* tile = ImGui::FindWindowByName("Bench & rays / Readouts###sideTabs");
        ASSERT_NE(tile, nullptr);
        ImGuiTabBar* bar = GImGui->TabBars.GetByKey(tile->GetID("##sideTabs"));
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->Tabs.Size, 2);
        const ExtraStyle& extra = extraStyle();
        const float top = bar->BarRect.Min.y, bottom = bar->BarRect.Max.y;
        auto tabLeft = [&](int i) { return bar->BarRect.Min.x + bar->Tabs[i].Offset; };

        struct Step {
            const char* what;
            ImVec2 clickAt;
            int tab;        // the tab the line must mark
            bool focused;   // full accent, else dimmed
        };
        const ImVec2 readoutsTab(tabLeft(1) + bar->Tabs[1].Width / 2, (top + bottom) / 2);
        const ImVec2 benchTab(tabLeft(0) + bar->Tabs[0].Width / 2, (top + bottom) / 2);
        const ImVec2 canvas(gui.app.view.canvasX + gui.app.view.canvasWidth / 2,
                            gui.app.view.canvasY + gui.app.view.canvasHeight / 2);
        const Step steps[] = {
            {"click on Readouts", readoutsTab, 1, true},
            {"click on the canvas", canvas, 1, false},
            {"click on Bench & rays", benchTab, 0, true},
        };
        for (const Step& s : steps) {
            click(gui, s.clickAt);
            ASSERT_EQ(bar->SelectedTabId, bar->Tabs[s.tab].ID) << s.what;
            const ImU32 want = s.focused ? extra.tabSelectedOverline : extra.tabDimmedSelectedOverline;
            const ImU32 other = s.focused ? extra.tabDimmedSelectedOverline : extra.tabSelectedOverline;
            const std::optional<Box> line = verticesOfColour(*tile->DrawList, want, top, bottom);
            ASSERT_TRUE(line) << s.what << " @" << scale;
            EXPECT_FALSE(verticesOfColour(*tile->DrawList, other, top, bottom)) << s.what;
            // Along the top of that tab only, 2 x scale thick, clear of the rounded corners.
            const float rounding = ImGui::GetStyle().TabRounding;
            EXPECT_FLOAT_EQ(line->min.y, top) << s.what;
            EXPECT_FLOAT_EQ(line->max.y - line->min.y, 2 * scale) << s.what;
            EXPECT_FLOAT_EQ(line->min.x, tabLeft(s.tab) + rounding) << s.what;
            EXPECT_FLOAT_EQ(line->max.x, tabLeft(s.tab) + bar->Tabs[s.tab].Width - rounding) << s.what;
        }
    }
}

// The Readouts panel's own tabs (Power, Detectors, Elements) are marked the
// same way.
TEST(SideTabs, ReadoutsPanelTabsCarryTheAccentLine) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    gui.frame();
    gui.frame();
    ImGuiWindow* tile = ImGui::FindWindowByName("Bench & rays / Readouts###sideTabs");
    ASSERT_NE(tile, nullptr);
    ImGuiTabBar* side = GImGui->TabBars.GetByKey(tile->GetID("##sideTabs"));
    ASSERT_NE(side, nullptr);
    click(gui, ImVec2(side->BarRect.Min.x + side->Tabs[1].Offset + side->Tabs[1].Width / 2,
                      (side->BarRect.Min.y + side->BarRect.Max.y) / 2));
    gui.frame();  // the panel's bar is laid out from its second frame
    // The panel's own bar is the one with a "Power" tab.
    ImGuiTabBar* inner = nullptr;
    for (int i = 0; i < GImGui->TabBars.GetMapSize(); ++i) {
        ImGuiTabBar* bar = GImGui->TabBars.TryGetMapData(i);
        if (!bar || bar == side) continue;
        for (const ImGuiTabItem& t : bar->Tabs)
            if (std::string(bar->GetTabName(&t)) == "Power") inner = bar;
    }
    ASSERT_NE(inner, nullptr);
    for (const char* name : {"Detectors", "Elements", "Power"}) {
        const ImGuiTabItem* tab = nullptr;
        for (const ImGuiTabItem& t : inner->Tabs)
            if (std::string(inner->GetTabName(&t)) == name) tab = &t;
        ASSERT_NE(tab, nullptr) << name;
        const ImGuiID id = tab->ID;
        const float top = inner->BarRect.Min.y, bottom = inner->BarRect.Max.y;
        const float left = inner->BarRect.Min.x + tab->Offset, width = tab->Width;
        click(gui, ImVec2(left + width / 2, (top + bottom) / 2));
        ASSERT_EQ(inner->SelectedTabId, id) << name;
        const std::optional<Box> line =
            verticesOfColour(*tile->DrawList, extraStyle().tabSelectedOverline, top, bottom);
        ASSERT_TRUE(line) << name;
        EXPECT_GE(line->min.x, left) << name;
        EXPECT_LE(line->max.x, left + width) << name;
    }
}
