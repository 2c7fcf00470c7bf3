// A hint banner at the top of the canvas (placing, measuring): one line of
// text centred on the canvas, 10 px below its top, on a rounded plate.
#pragma once

#include <imgui.h>

#include "ui/bench_view.h"

// outline 0 draws no outline. Uses the current font.
void drawCanvasBanner(ImDrawList* drawList, const BenchView& view, const char* text, ImU32 textColour,
                      ImU32 outline);
