/*
 * Sizes a plate to the measured text, then draws fill, outline and text in that order, keeping the
 * text on top.
 */
#include "ui/canvas_banner.h"

#include "ui/colours.h"

void drawCanvasBanner(ImDrawList* dl, const BenchView& view, const char* text, ImU32 textColour, ImU32 outline) {
    const ImVec2 size = ImGui::CalcTextSize(text);
    const ImVec2 pos(view.canvasX + view.canvasWidth / 2 - size.x / 2, view.canvasY + 10);
    // The 5 px padding puts the plate's top edge 5 px below the canvas top.
    const ImVec2 plateMin(pos.x - 10, pos.y - 5), plateMax(pos.x + size.x + 10, pos.y + size.y + 5);
    dl->AddRectFilled(plateMin, plateMax, colours::bannerBackground, 5);
    if (outline != 0) dl->AddRect(plateMin, plateMax, outline, 5, 0, 1.0f);
    dl->AddText(pos, textColour, text);
}
