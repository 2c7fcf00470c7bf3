// The canvas frame in a headless GUI context: the view update and what goes
// into the draw list.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/app_state.h"
#include "examples/examples.h"
#include "optics/trace.h"
#include "ui/bench_canvas.h"

namespace {

class CanvasFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1400, 1000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        app_.bench = buildExample(0);
        app_.traceResult = trace(app_.bench);
    }
    void TearDown() override { ImGui::DestroyContext(ctx_); }

    // One frame with the canvas in a window of the given size; returns the
    // window's draw list as rendered.
    const ImDrawList* frame(ImVec2 windowSize) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(windowSize);
        ImGui::Begin("Bench", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
        benchCanvas(app_);
        ImGui::End();
        ImGui::Render();
        const ImDrawData* dd = ImGui::GetDrawData();
        return dd->CmdListsCount > 0 ? dd->CmdLists[0] : nullptr;
    }

    ImGuiContext* ctx_ = nullptr;
    AppState app_;
};

TEST_F(CanvasFrame, FitRepeatsWhileFramesAreLeftThenTheViewStays) {
    frame(ImVec2(1100, 850));
    EXPECT_EQ(app_.fitFramesLeft, 3);
    EXPECT_FALSE(app_.fitRequested);
    EXPECT_DOUBLE_EQ(app_.view.centreX, 24 * 25.4 / 2);
    for (int i = 0; i < 5; ++i) frame(ImVec2(1100, 850));
    EXPECT_EQ(app_.fitFramesLeft, 0);
    const double fitted = app_.view.pixelsPerMm;
    EXPECT_DOUBLE_EQ(fitted, std::min((app_.view.canvasWidth - 90) / 609.6, (app_.view.canvasHeight - 90) / 457.2));

    app_.view.pixelsPerMm = 3;  // a zoom of the user's survives later frames
    app_.view.centreX = 10;
    frame(ImVec2(1100, 850));
    EXPECT_DOUBLE_EQ(app_.view.pixelsPerMm, 3);
    app_.fitRequested = true;
    frame(ImVec2(1100, 850));
    EXPECT_DOUBLE_EQ(app_.view.pixelsPerMm, fitted);
}

TEST_F(CanvasFrame, ACanvasBelowFiftyPixelsDrawsOnlyTheToolbar) {
    const BenchView before = app_.view;
    const ImDrawList* dl = frame(ImVec2(900, 60));
    ASSERT_NE(dl, nullptr);
    EXPECT_EQ(app_.view.canvasWidth, before.canvasWidth);
    EXPECT_EQ(app_.view.canvasHeight, before.canvasHeight);
    EXPECT_EQ(app_.fitFramesLeft, 4);
    for (const ImDrawCmd& c : dl->CmdBuffer) EXPECT_EQ(c.UserCallback, nullptr);
}

TEST_F(CanvasFrame, RaysAreWrappedInTheBlendSwitchAndItsReset) {
    for (bool rays : {true, false}) {
        app_.showRays = rays;
        const ImDrawList* dl = frame(ImVec2(1100, 850));
        ASSERT_NE(dl, nullptr);
        std::vector<ImDrawCallback> callbacks;
        for (const ImDrawCmd& c : dl->CmdBuffer)
            if (c.UserCallback != nullptr) callbacks.push_back(c.UserCallback);
        if (!rays) {
            EXPECT_TRUE(callbacks.empty());
            continue;
        }
        ASSERT_EQ(callbacks.size(), 2u);
        EXPECT_NE(callbacks[0], ImDrawCallback_ResetRenderState);
        EXPECT_EQ(callbacks[1], ImDrawCallback_ResetRenderState);
    }
}

TEST_F(CanvasFrame, HolesAndHoleLinesFollowTheZoomThresholds) {
    app_.showRays = false;
    app_.showLabels = false;
    app_.bench.elements.clear();
    auto vertices = [&](double pixelsPerMm, bool holes) {
        for (int i = 0; i < 5; ++i) frame(ImVec2(1100, 850));  // past the start-up fit
        app_.view.pixelsPerMm = pixelsPerMm;
        app_.showHoles = holes;
        return frame(ImVec2(1100, 850))->VtxBuffer.Size;
    };
    // 38.1 px per inch: holes are drawn.
    EXPECT_GT(vertices(1.5, true), vertices(1.5, false));
    // Below 5 px per inch: no holes whatever the switch.
    EXPECT_EQ(vertices(0.19, true), vertices(0.19, false));
    // Between 5 and 14 px per inch the holes stay but the lines go: with the
    // holes off, 9 px per inch draws fewer vertices than 15 px per inch.
    EXPECT_LT(vertices(9 / 25.4, false), vertices(15 / 25.4, false));
}

}  // namespace
