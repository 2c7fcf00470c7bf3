// Cached pictures of the bench canvas. The board (background, plate,
// shadow, hole lines, holes, outline, scales, caption) and the rays change
// far less often than frames are drawn, and on a software renderer they are
// the costly part of a frame. They are drawn into offscreen pictures a
// margin larger than the canvas and copied to the screen every frame; a
// picture is drawn again only when what it shows changes (its content text),
// the zoom or the canvas change, or the view pans by a fraction of a pixel
// or beyond the margin. A pan by whole pixels, as a drag makes, shifts the
// copy instead.
//
// Two layers: the board, and the picture shown, a copy of the board with
// the rays drawn onto it; each frame copies the picture alone. A trace that
// changes draws the rays again over a fresh copy of the board, without
// drawing the board. The rays blend additively onto the same board pixels as
// they would on the screen, so their light sums as it does there; a ray
// layer of its own added to the board afterwards ("one, one") would come out
// the same, but cost a second, shaded copy every frame.
//
// While the view keeps changing from frame to frame in a way a shift cannot
// follow (zooming, a pan by fractions of a pixel, a resize) the canvas draws
// directly, as it would without layers, and the layers are drawn again once
// the view holds still. A trace that changes every frame (an element
// dragged) keeps the layers: the board is copied, not drawn.
//
// Only on a single-sampled screen (the software renderers, see
// app/gl_window.h): a multisampled screen takes no framebuffer copy from a
// single-sampled picture, multisampled pictures do not come out exactly as
// the screen draws, and the hardware that multisamples draws the canvas
// directly at speed.
#pragma once

#include <functional>
#include <string>

#include "ui/bench_view.h"
#include "ui/layer_targets.h"

struct ImDrawList;

// A rectangle in screen units.
struct ScreenArea {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

struct CanvasLayer {
    LayerTarget target;
    bool drawn = false;
    std::string content;  // what it showed when drawn, besides the view
    BenchView view;       // the view it was drawn for
    float framebufferScale = 1;
    int originX = 0, originY = 0;  // its top-left corner, framebuffer pixels
    long long redraws = 0;
};

struct CanvasLayers {
    // Set by the program once the OpenGL renderer is up; without it (the
    // headless tests, LUMESTACK_TEST_DIRECT_CANVAS) the canvas draws directly.
    bool enabled = false;
    int screenSamples = -1;  // of the screen, asked once; -1 not yet
    CanvasLayer board;
    CanvasLayer picture;
    ScreenCopy shown;  // this frame's copy onto the screen
    BenchView lastView;        // the view of the last frame
    bool viewChanged = false;  // in the last frame
};

// Pixels a layer reaches beyond the canvas on every side.
constexpr int kLayerMargin = 160;

// How a drawn layer serves `view`: copied shifted by (dx, dy) framebuffer
// pixels, or (reuse false) to be drawn again.
struct LayerPlacement {
    bool reuse = false;
    int dx = 0, dy = 0;
};
LayerPlacement placeLayer(const CanvasLayer& layer, const BenchView& view, float framebufferScale,
                          const std::string& content);

// The area a layer drawn for `view` covers: the canvas and the margin, out
// to whole framebuffer pixels.
ScreenArea layerArea(const BenchView& view, float framebufferScale);

// Draws into a draw list, for the view, what lies in the area.
using LayerDrawing = std::function<void(ImDrawList*, const ScreenArea&)>;

// The board and the rays (none when `rays` is empty) of the canvas, into the
// canvas draw list: copied from the layers, which are drawn again first
// where placeLayer says so. When the driver gives no offscreen pictures they
// are drawn directly.
void drawCanvasLayers(ImDrawList* canvas, CanvasLayers& layers, const BenchView& view, const std::string& boardContent,
                      const LayerDrawing& board, const std::string& rayContent, const LayerDrawing& rays);

// Frees the pictures (the OpenGL context must be current).
void releaseCanvasLayers(CanvasLayers& layers);
