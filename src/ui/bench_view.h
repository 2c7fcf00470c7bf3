// The canvas's view of the bench: its screen rectangle, the bench point at
// its centre and the zoom, with the transforms between bench millimetres
// (Y up) and screen pixels (Y down) and an element's box on the screen.
#pragma once

#include <array>
#include <cstdint>

#include "model/element.h"

// The canvas tool and the snap grid (AppState::activeTool, snapMode).
enum class CanvasTool : int32_t { Select = 0, Measure = 1 };
enum class SnapMode : int32_t { Off = 0, QuarterInch = 1, HalfInch = 2, Holes = 3 };

struct BenchView {
    float canvasX = 0;
    float canvasY = 0;
    float canvasWidth = 100;
    float canvasHeight = 100;
    double centreX = 0;
    double centreY = 0;
    double pixelsPerMm = 1.5;  // always within kMinPixelsPerMm .. kMaxPixelsPerMm
};

// Zoom limits of the canvas, pixels per millimetre.
constexpr double kMinPixelsPerMm = 0.05;
constexpr double kMaxPixelsPerMm = 200.0;

struct ScreenPoint {
    float x = 0;
    float y = 0;
};
struct WorldPoint {
    double x = 0;
    double y = 0;
};

ScreenPoint worldToScreen(const BenchView& view, double x, double y);
WorldPoint screenToWorld(const BenchView& view, float sx, float sy);

// Screen corners of the element's body box grown by margin pixels on every
// side, in the order (uMin, -w), (uMax, -w), (uMax, +w), (uMin, +w).
std::array<ScreenPoint, 4> selectionBox(const BenchView& view, const Element& element, float margin);
