// The canvas frame in a headless GUI context: the view update and what goes
// into the draw list.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/app_state.h"
#include "examples/examples.h"
#include "optics/trace.h"
#include "ui/bench_canvas.h"
#include "ui/colours.h"
#include "ui/element_symbols.h"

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

// Vertices of the draw list in exactly this colour.
int verticesOfColour(const ImDrawList* dl, ImU32 colour) {
    int n = 0;
    for (const ImDrawVert& v : dl->VtxBuffer) n += v.col == colour;
    return n;
}

TEST_F(CanvasFrame, RayAlphaFollowsBrightnessAndFaintRaysAreSkipped) {
    app_.showLabels = false;
    app_.bench.elements.clear();
    const struct {
        float brightness, rayBrightness;
        int alpha;  // 0: not drawn
    } cases[] = {
        {0, 0.5f, 13},     // (0 x 0.9 + 0.1) x 0.5
        {1, 0.5f, 128},    // full brightness at half strength
        {0.25f, 1, 140},   // (0.5 x 0.9 + 0.1)
        {1, 3, 255},       // capped at 1
        {0, 0.15f, 0},     // 0.015 < 0.02
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brightness);
        SCOPED_TRACE(c.rayBrightness);
        app_.traceResult.segments = {RaySegment{100, 100, 400, 300, 550, c.brightness}};
        app_.rayBrightness = c.rayBrightness;
        const ImU32 rgb = wavelengthColour32(550, 0);
        const ImDrawList* dl = frame(ImVec2(1100, 850));
        int lit = 0;  // a ray's vertices: its colour at any alpha but the fringe's 0
        for (const ImDrawVert& v : dl->VtxBuffer)
            lit += (v.col & ~IM_COL32_A_MASK) == rgb && (v.col >> IM_COL32_A_SHIFT) != 0;
        if (c.alpha == 0) {
            EXPECT_EQ(lit, 0);
        } else {
            EXPECT_GT(verticesOfColour(dl, rgb | (ImU32(c.alpha) << IM_COL32_A_SHIFT)), 0);
        }
    }
}

TEST_F(CanvasFrame, ALockedSelectionHasItsOutlineButNoHandles) {
    app_.showRays = false;
    ASSERT_FALSE(app_.bench.elements.empty());
    Element& e = app_.bench.elements.front();
    app_.selectedId = e.id;
    auto count = [&](bool locked) {
        e.locked = locked;
        const ImDrawList* dl = frame(ImVec2(1100, 850));
        // The outline and the handles' rims are accent; their dots are the
        // canvas background colour (beside the canvas fill's own corners).
        return std::pair{verticesOfColour(dl, colours::accent), verticesOfColour(dl, colours::canvasBackground)};
    };
    const auto [accentOpen, dotsOpen] = count(false);
    const auto [accentLocked, dotsLocked] = count(true);
    EXPECT_GT(accentLocked, 0);
    EXPECT_LT(accentLocked, accentOpen);
    EXPECT_LT(dotsLocked, dotsOpen);
    EXPECT_GE(dotsOpen - dotsLocked, 4 * 10);  // four dots of ten segments at least
}

}  // namespace
