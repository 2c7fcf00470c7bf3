// The Elements palette: its grid from the available width, the icon
// elements and views, and arming placement through headless frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "canvas_fixture.h"
#include "optics/geometry.h"
#include "model/catalogue.h"
#include "ui/palette.h"

namespace {

constexpr int kLaser = 2;

// Scans the pointer down the Elements window's columns until the tile of
// the catalogue entry is under it; true with the pointer left there.
bool pointAtTile(CanvasGui& gui, int index) {
    ImGuiWindow* w = ImGui::FindWindowByName("Elements");
    if (!w) return false;
    const ImGuiID seed = ImHashData(&index, sizeof index, w->ID);
    const ImGuiID id = ImHashStr("p", 0, seed);
    const PaletteGrid g = paletteGrid(w->ContentRegionRect.GetWidth(), gui.app.uiScale);
    for (int c = 0; c < g.columns; ++c) {
        const float x = w->ContentRegionRect.Min.x + float(c) * (g.tileWidth + g.gap) + g.tileWidth / 2;
        for (float y = w->ContentRegionRect.Min.y; y < w->ContentRegionRect.Max.y; y += g.tileHeight / 3) {
            gui.mouseAt(ImVec2(x, y));
            gui.frame();
            if (GImGui->HoveredId == id) return true;
        }
    }
    return false;
}

void clickHere(CanvasGui& gui) {
    gui.mouseButton(0, true);
    gui.frame();
    gui.mouseButton(0, false);
    gui.frame();
}

}  // namespace

TEST(PaletteGrid, ColumnsFromTheWidth) {
    const struct {
        float width, scale;
        int columns;
        float tile;
    } cases[] = {
        {300, 1, 4, 70},   // (300 + 6) / 72 = 4.25
        {150, 1, 2, 72},   // narrower than three tiles: still two
        {100, 1, 2, 47},
        {600, 2, 4, 141},  // sizes scale with the interface: (600 + 12) / 144
    };
    for (const auto& c : cases) {
        const PaletteGrid g = paletteGrid(c.width, c.scale);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_EQ(g.tileWidth, c.tile) << c.width;
        EXPECT_EQ(g.tileHeight, 66 * c.scale);
    }
}

TEST(PaletteIcon, ChangedForTileSizeAndFramedByItsOwnView) {
    const Element lens = paletteIconElement(9);  // biconvex
    EXPECT_EQ(lens.r1, 24);
    EXPECT_EQ(lens.thickness, 8);
    EXPECT_EQ(paletteIconElement(18).angle, 180) << "a detector faces right in its tile";

    // The point source is framed for 12 mm whatever its size: spokes end at 11 mm.
    Element point = paletteIconElement(0);
    const BenchView v = paletteIconView(point, 0, 0, 70, 47, 1);
    EXPECT_NEAR(v.pixelsPerMm, (47.0 / 2 - 5) / 12, 1e-12);
    point.size = 3;
    EXPECT_EQ(paletteIconView(point, 0, 0, 70, 47, 1).pixelsPerMm, v.pixelsPerMm);

    // A laser's housing (u -40..0) is centred in its tile.
    const Element laser = paletteIconElement(kLaser);
    const BenchView lv = paletteIconView(laser, 10, 20, 70, 47, 1);
    const ScreenPoint mid = worldToScreen(lv, -20, 0);
    EXPECT_NEAR(mid.x, 10 + 35, 1e-3);
    EXPECT_NEAR(mid.y, 20 + 23.5, 1e-3);
}

TEST(PaletteClick, ArmsPlacementWithTheSelectToolAndDisarms) {
    CanvasGui gui{};
    gui.app.activeTool = CanvasTool::Measure;
    ASSERT_TRUE(pointAtTile(gui, kLaser));
    clickHere(gui);
    EXPECT_EQ(gui.app.placingType, kLaser);
    EXPECT_EQ(gui.app.activeTool, CanvasTool::Select);
    // The tooltip is up at once, without a hover delay.
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(tooltip->Active);
    clickHere(gui);
    EXPECT_EQ(gui.app.placingType, -1);

    // Armed, a click on the board places the laser there.
    clickHere(gui);
    gui.click(gui.at(200, 200));
    ASSERT_EQ(gui.app.bench.elements.size(), 1u);
    EXPECT_EQ(gui.element(0).srcKind, SourceLaser);
    EXPECT_EQ(gui.app.placingType, -1);
}

// Labels wider than their tile ("Plano-concave", "Aperture / slit") are drawn
// smaller rather than into the neighbouring tile, and still read in full.
TEST(PaletteLabels, StayInsideTheirTiles) {
    for (float scale : {1.0f, 1.5f}) {
        HeadlessGui gui(scale);
        gui.frame();
        gui.frame();
        ImGuiWindow* w = ImGui::FindWindowByName("Elements");
        ASSERT_NE(w, nullptr);
        const PaletteGrid g = paletteGrid(w->ContentRegionRect.GetWidth(), scale);
        const float left = w->ContentRegionRect.Min.x;
        std::vector<ImRect> boxes;
        const std::string drawn = HeadlessGui::drawnText("Elements", &boxes);
        // Each line of text but a group heading is a label: inside one column.
        for (size_t start = 0; start < drawn.size();) {
            size_t end = drawn.find('\n', start + 1);
            if (end == std::string::npos) end = drawn.size();
            const std::string line = drawn.substr(start + 1, end - start - 1);
            bool heading = line == "Elements";  // the window's title
            for (const CatalogueEntry& c : elementCatalogue()) {
                std::string group = c.group;
                std::erase(group, ' ');
                heading |= group == line;
            }
            if (!line.empty() && !heading) {
                const float x0 = boxes[start + 1].Min.x, x1 = boxes[end - 1].Max.x;
                const float column = std::floor((x0 - left) / (g.tileWidth + g.gap));
                const float tileLeft = left + column * (g.tileWidth + g.gap);
                EXPECT_GE(x0, tileLeft) << line << " @" << scale;
                EXPECT_LE(x1, tileLeft + g.tileWidth) << line << " @" << scale;
            }
            start = end;
        }
        // (the taller tiles at 1.5 leave the last groups below the window)
        if (scale == 1.0f) {
            for (const char* label : {"Plano-concave", "Aperture/slit", "Beamsplitter", "Laser"})
                EXPECT_NE(drawn.find(label), std::string::npos) << label << " @" << scale;
        }
    }
}
