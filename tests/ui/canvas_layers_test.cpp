// When a cached canvas layer can be copied shifted and when it must be
// drawn again: only whole-pixel pans within the margin keep it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/canvas_layers.h"

namespace {

CanvasLayer drawnFor(const BenchView& view, float fs, const std::string& content) {
    CanvasLayer layer;
    layer.drawn = true;
    layer.view = view;
    layer.framebufferScale = fs;
    layer.content = content;
    return layer;
}

}  // namespace

TEST(CanvasLayers, OnlyWholePixelPansWithinTheMarginKeepALayer) {
    BenchView base;
    base.canvasX = 263;
    base.canvasY = 62;
    base.canvasWidth = 886;
    base.canvasHeight = 837;
    base.centreX = 304.8;
    base.centreY = 228.6;
    base.pixelsPerMm = 1.3057742782152233;
    const double px = 1 / base.pixelsPerMm;  // one screen pixel in mm

    struct Case {
        const char* name;
        std::function<void(BenchView&, float&, std::string&)> change;
        bool reuse;
        int dx, dy;
    };
    const Case cases[] = {
        {"nothing", [](BenchView&, float&, std::string&) {}, true, 0, 0},
        // The bench moves right and up on screen when the centre moves left and down.
        {"pan by whole pixels", [&](BenchView& v, float&, std::string&) { v.centreX -= 3 * px, v.centreY -= 2 * px; },
         true, 3, -2},
        {"pan to the margin", [&](BenchView& v, float&, std::string&) { v.centreX += kLayerMargin * px; }, true,
         -kLayerMargin, 0},
        {"pan beyond the margin", [&](BenchView& v, float&, std::string&) { v.centreY += (kLayerMargin + 1) * px; },
         false, 0, 0},
        {"pan by half a pixel", [&](BenchView& v, float&, std::string&) { v.centreX += 0.5 * px; }, false, 0, 0},
        {"zoom", [](BenchView& v, float&, std::string&) { v.pixelsPerMm *= 1.25; }, false, 0, 0},
        {"canvas moved", [](BenchView& v, float&, std::string&) { v.canvasX += 1; }, false, 0, 0},
        {"canvas resized", [](BenchView& v, float&, std::string&) { v.canvasHeight -= 1; }, false, 0, 0},
        {"other content", [](BenchView&, float&, std::string& c) { c += " changed"; }, false, 0, 0},
        {"other framebuffer scale", [](BenchView&, float& fs, std::string&) { fs = 2; }, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BenchView view = base;
        float fs = 1;
        std::string content = "board 24 18";
        c.change(view, fs, content);
        const LayerPlacement at = placeLayer(drawnFor(base, 1, "board 24 18"), view, fs, content);
        EXPECT_EQ(at.reuse, c.reuse);
        if (c.reuse) {
            EXPECT_EQ(at.dx, c.dx);
            EXPECT_EQ(at.dy, c.dy);
        }
    }

    // On a doubled framebuffer half a screen pixel is a whole one.
    BenchView view = base;
    view.centreX -= 0.5 * px;
    const LayerPlacement at = placeLayer(drawnFor(base, 2, "x"), view, 2, "x");
    EXPECT_TRUE(at.reuse);
    EXPECT_EQ(at.dx, 1);
    // A layer never drawn is drawn.
    EXPECT_FALSE(placeLayer(CanvasLayer{}, base, 1, "").reuse);
}
