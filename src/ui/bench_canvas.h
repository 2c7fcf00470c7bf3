// The "Bench" canvas: the toolbar, the per-frame view update with the fit
// rule, and the drawing of board, holes, scales, rays, element symbols,
// selection and hover outlines, labels and logo.
#pragma once

#include <cstdint>
#include <string>

#include "model/element.h"
#include "ui/bench_view.h"

struct AppState;
struct CanvasLayers;
struct ImDrawList;

// Centres the board and zooms so it fits with 90 px to spare for the scales.
void fitViewToBoard(BenchView& view, int32_t boardWidthIn, int32_t boardDepthIn);
void fitView(AppState& app);

// A push button drawn in the accent colour while active, with a delayed
// tooltip; the next item follows on the same line. True on click.
bool toolButton(const char* label, bool active, const char* tooltip);

// The zoom after the toolbar's "+" (zoomIn) or "-": a factor of 1.25,
// stopping at the zoom limits.
double zoomButtonStep(double pixelsPerMm, bool zoomIn);

// Inches between scale numbers: the first of 1, 2, 6, 12, 24, ... whose
// pixel length reaches 34 x uiScale.
int32_t scaleStepInches(double pixelsPerInch, float uiScale);

// A scale number at a tick n inches from the origin: n in inches, else the
// whole millimetres (ticks stay on whole inches in both units).
std::string scaleNumberText(int64_t inches, bool inchUnits);

// The toolbar's zoom text: 100 % is 96 pixels per inch.
std::string zoomPercentText(double pixelsPerMm);

// Label text of an element on the canvas: its name, a detector's received
// power when a readout exists, and "  [locked]".
std::string elementLabel(const AppState& app, const Element& element);

// Draws everything of the canvas that does not depend on a gesture, into the
// draw list, for the canvas rectangle already stored in app.view; the board
// and the rays through the cached layers when they are enabled.
void drawBenchCanvas(ImDrawList* drawList, const AppState& app, CanvasLayers& layers);

// The whole canvas for one frame, drawn into the current window. With
// LUMESTACK_TEST_VIEW=path set, the view of each frame and the redraw counts
// of the cached layers are written to that file (unattended screenshot runs).
void benchCanvas(AppState& app);
