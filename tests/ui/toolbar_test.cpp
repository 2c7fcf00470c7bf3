// The canvas toolbar wraps in a narrow window: at 800 px of window width
// every control lies inside the Bench tile, and a wide window keeps one row.
#include <gtest/gtest.h>

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/headless_gui.h"
#include "examples/examples.h"

TEST(CanvasToolbar, WrapsSoThatEveryControlStaysInsideTheTile) {
    struct Case {
        float windowWidth;
        float scale;
        int rows;  // 0: any number
    } cases[] = {
        {1520, 1, 1}, {1200, 1, 0}, {1000, 1, 0}, {800, 1, 0}, {800, 1.5f, 0}, {1520, 1.5f, 0},
    };
    for (const Case& c : cases) {
        HeadlessGui gui(c.scale);
        ImGui::GetIO().DisplaySize = ImVec2(c.windowWidth, 700);
        adoptBench(gui.app, buildExample(0));
        gui.app.view.pixelsPerMm = 200;  // the widest zoom figure
        gui.app.fitFramesLeft = 0;
        gui.app.fitRequested = false;
        gui.frame();
        gui.frame();
        ImGuiWindow* tile = ImGui::FindWindowByName("Bench");
        ASSERT_NE(tile, nullptr);
        const float right = tile->Pos.x + tile->Size.x;
        // The furthest any item of the tile reached, the toolbar's included.
        EXPECT_LE(tile->DC.CursorMaxPos.x, right) << c.windowWidth << " @" << c.scale;
        EXPECT_GE(gui.app.view.canvasHeight, 50) << c.windowWidth;
        const float S = c.scale;
        const float row = ImGui::GetFrameHeight() + 6 * S;
        const float rows = (gui.app.view.canvasY - tile->Pos.y - 10 * S) / row;
        EXPECT_NEAR(rows, std::round(rows), 0.01) << c.windowWidth;
        if (c.rows > 0) EXPECT_EQ(std::lround(rows), c.rows) << c.windowWidth << " @" << c.scale;
        else EXPECT_GE(std::lround(rows), c.windowWidth < 1000 ? 2 : 1);
    }
}
