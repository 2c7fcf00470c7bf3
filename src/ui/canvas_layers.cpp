#include "ui/canvas_layers.h"

#include <cmath>

#include <imgui.h>

namespace {

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PixelRect layerPixels(const BenchView& v, float fs) {
    const float m = float(kLayerMargin);
    return {int(std::floor((v.canvasX - m) * fs)), int(std::floor((v.canvasY - m) * fs)),
            int(std::ceil((v.canvasX + v.canvasWidth + m) * fs)), int(std::ceil((v.canvasY + v.canvasHeight + m) * fs))};
}

// Makes the layer's target fit the view; false when the driver refuses.
bool prepareTarget(CanvasLayer& layer, const BenchView& view, float fs) {
    const PixelRect px = layerPixels(view, fs);
    if (!ensureLayerTarget(layer.target, px.x1 - px.x0, px.y1 - px.y0)) {
        layer.drawn = false;
        return false;
    }
    return true;
}

void markDrawn(CanvasLayer& layer, const BenchView& view, float fs, const std::string& content) {
    const PixelRect px = layerPixels(view, fs);
    layer.drawn = true;
    layer.content = content;
    layer.view = view;
    layer.framebufferScale = fs;
    layer.originX = px.x0;
    layer.originY = px.y0;
    ++layer.redraws;
}

// Draws `draw` into the layer's target through the GUI library's renderer,
// with a projection onto the layer's pixels.
void drawInto(CanvasLayer& layer, const BenchView& view, float fs, const ImDrawList* canvas,
              const LayerDrawing& draw, bool clearFirst) {
    const ScreenArea area = layerArea(view, fs);
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.Flags = canvas->Flags;  // the same anti-aliasing as on the screen
    list.PushClipRect(ImVec2(area.minX, area.minY), ImVec2(area.maxX, area.maxY));
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    draw(&list, area);
    list._PopUnusedDrawCmd();

    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(area.minX, area.minY);
    data.DisplaySize = ImVec2(float(layer.target.width) / fs, float(layer.target.height) / fs);
    data.FramebufferScale = ImVec2(fs, fs);
    drawIntoLayerTarget(layer.target, data, clearFirst);
}

// The picture for `view`: a copy of the board as drawn for this very view,
// with the rays over it. False when the driver refuses a target.
bool redrawPicture(CanvasLayers& layers, const BenchView& view, float fs, const ImDrawList* canvas,
                   const std::string& boardContent, const LayerDrawing& board, const std::string& pictureContent,
                   const LayerDrawing& rays) {
    const LayerPlacement b = placeLayer(layers.board, view, fs, boardContent);
    if (!b.reuse || b.dx != 0 || b.dy != 0) {
        if (!prepareTarget(layers.board, view, fs)) return false;
        drawInto(layers.board, view, fs, canvas, board, true);
        markDrawn(layers.board, view, fs, boardContent);
    }
    if (!prepareTarget(layers.picture, view, fs)) return false;
    copyLayerTarget(layers.board.target, layers.picture.target);
    if (rays) drawInto(layers.picture, view, fs, canvas, rays, false);
    markDrawn(layers.picture, view, fs, pictureContent);
    return true;
}

bool sameView(const BenchView& a, const BenchView& b) {
    return a.canvasX == b.canvasX && a.canvasY == b.canvasY && a.canvasWidth == b.canvasWidth &&
           a.canvasHeight == b.canvasHeight && a.centreX == b.centreX && a.centreY == b.centreY &&
           a.pixelsPerMm == b.pixelsPerMm;
}

}  // namespace

ScreenArea layerArea(const BenchView& view, float fs) {
    const PixelRect px = layerPixels(view, fs);
    return {float(px.x0) / fs, float(px.y0) / fs, float(px.x1) / fs, float(px.y1) / fs};
}

LayerPlacement placeLayer(const CanvasLayer& layer, const BenchView& view, float fs, const std::string& content) {
    const BenchView& b = layer.view;
    if (!layer.drawn || layer.framebufferScale != fs || layer.content != content) return {};
    if (b.canvasX != view.canvasX || b.canvasY != view.canvasY || b.canvasWidth != view.canvasWidth ||
        b.canvasHeight != view.canvasHeight || b.pixelsPerMm != view.pixelsPerMm)
        return {};
    // How far every bench point moved on screen since the layer was drawn.
    const double sx = (b.centreX - view.centreX) * view.pixelsPerMm * fs;
    const double sy = (view.centreY - b.centreY) * view.pixelsPerMm * fs;
    const double rx = std::round(sx), ry = std::round(sy);
    constexpr double kWholePixel = 1e-3;
    if (std::fabs(sx - rx) > kWholePixel || std::fabs(sy - ry) > kWholePixel) return {};
    // The shifted layer must still cover the canvas.
    const double reach = kLayerMargin * double(fs);
    if (std::fabs(rx) > reach || std::fabs(ry) > reach) return {};
    return {true, int(rx), int(ry)};
}

void drawCanvasLayers(ImDrawList* canvas, CanvasLayers& layers, const BenchView& view, const std::string& boardContent,
                      const LayerDrawing& board, const std::string& rayContent, const LayerDrawing& rays) {
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const float fs = scale.x > 0 ? scale.x : 1.0f;
    if (layers.screenSamples < 0) layers.screenSamples = boundFramebufferSamples();
    const std::string pictureContent = boardContent + "\n" + rayContent;

    // A multisampled screen takes no blit from a single-sampled picture, and
    // multisampled pictures would not come out as the screen draws (the
    // hardware that multisamples draws the canvas quickly anyway).
    const bool cached = layers.screenSamples == 0 && layerTargetsAvailable();
    LayerPlacement at = placeLayer(layers.picture, view, fs, pictureContent);
    // A view that changed in the last frame and changes again is drawn
    // directly: drawing the layers, a margin larger than the canvas, every
    // frame would cost more than they save. A single change (a zoom step)
    // draws them at once.
    const bool changed = !sameView(view, layers.lastView);
    const bool stillChanging = changed && layers.viewChanged;
    layers.lastView = view;
    layers.viewChanged = changed;
    if (!at.reuse && (stillChanging || !cached ||
                      !redrawPicture(layers, view, fs, canvas, boardContent, board, pictureContent, rays))) {
        const ScreenArea area{view.canvasX, view.canvasY, view.canvasX + view.canvasWidth,
                              view.canvasY + view.canvasHeight};
        board(canvas, area);
        if (rays) rays(canvas, area);
        return;
    }
    if (!at.reuse) at = {true, 0, 0};
    layers.shown = {&layers.picture.target, layers.picture.originX + at.dx, layers.picture.originY + at.dy};
    addLayerToScreen(canvas, layers.shown);
}

void releaseCanvasLayers(CanvasLayers& layers) {
    freeLayerTarget(layers.board.target);
    freeLayerTarget(layers.picture.target);
    layers.board.drawn = layers.picture.drawn = false;
}
