/*
 * Paints the strips one pixel column at a time, each column in the colour of the wavelength it
 * stands for. Both functions first reserve their rectangle in the layout, then draw into it
 * through the window's draw list and finish with the end labels below.
 */
#include "ui/spectrum_strips.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "optics/spectrum.h"
#include "ui/colours.h"

namespace {

// Dims towards black by scaling the channels; the alpha stays at 1, so nothing behind shows
// through.
ImU32 scaledColour(const Rgb& c, double factor) {
    const float f = float(factor);
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * f, c.g * f, c.b * f, 1.0f));
}

// The two end labels below a strip, the second right-aligned.
void endLabels(const char* left, const char* right, ImFont* smallFont) {
    if (smallFont) ImGui::PushFont(smallFont);
    const float rightEdge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    ImGui::TextUnformatted(left);
    // After the first label the cursor is back at the start of a line, so the maximum keeps a wide
    // right label from starting left of the margin in a narrow panel.
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), rightEdge - ImGui::CalcTextSize(right).x));
    ImGui::TextUnformatted(right);
    if (smallFont) ImGui::PopFont();
}

}  // namespace

void spectrumStrip(const Element& source, float uiScale, ImFont* smallFont) {
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 38 * uiScale;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(top, ImVec2(top.x + width, top.y + height), colours::rgba(0x080A0DFF), 3);

    int columns = int(std::floor(width));
    // Widths below 9 px, zero included, use 8 columns, so the step never divides by zero.
    if (columns < 9) columns = 8;
    const double step = (source.bbMax - source.bbMin) / columns;
    // Peak weight per column, kept between frames to spare the allocation.
    static std::vector<double> peak;
    peak.assign(size_t(columns), 0.0);
    // A tiny floor instead of zero keeps the division below valid when all the weights are zero.
    double highest = 1e-12;
    for (int k = 0; k < columns; ++k) {
        double v = 0;
        // Six samples at the middles of the column's sixths, so that a narrow peak is less easily
        // missed. With a step of 1 nm from 400 nm, column 0 samples from 400.08 to 400.92 nm.
        for (int j = 0; j < 6; ++j) v = std::max(v, spectralWeight(source, source.bbMin + (k + (j + 0.5) / 6) * step));
        peak[size_t(k)] = v;
        highest = std::max(highest, v);
    }
    for (int k = 0; k < columns; ++k) {
        const double v = peak[size_t(k)] / highest;
        const float x = top.x + float(k);
        const Rgb c = wavelengthColor(source.bbMin + (k + 0.5) * step);
        // At height 38 a full bar runs from 2 to 37 px below the top, and a weight of zero still
        // leaves a 1 px base line. The square root lifts weak columns: a weight of 0.25 is drawn
        // at 0.625 brightness.
        draw->AddRectFilled(ImVec2(x, top.y + height - 2 - float(v) * (height - 4)), ImVec2(x + 1, top.y + height - 1),
                            scaledColour(c, std::sqrt(v) * 0.75 + 0.25));
    }
    draw->AddRect(top, ImVec2(top.x + width, top.y + height), colours::rgba(0x465060FF), 3, 0, 1);

    char lo[32], hi[32];
    std::snprintf(lo, sizeof lo, "%.0f nm", source.bbMin);
    std::snprintf(hi, sizeof hi, "%.0f nm", source.bbMax);
    endLabels(lo, hi, smallFont);
}

void bandStrip(const std::vector<std::pair<double, double>>& bands, float uiScale, ImFont* smallFont) {
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = 22 * uiScale;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const int columns = int(std::floor(width));
    for (int j = 0; j < columns; ++j) {
        // 450 nm is the span from 350 to 800. On a strip 225 px wide each column is 2 nm, so
        // column 10 stands for 370 nm.
        const double wavelength = 350 + j * 450.0 / width;
        bool inside = false;
        // Both band limits count as inside, bands may overlap, and an empty list leaves the whole
        // strip dim.
        for (const auto& [lo, hi] : bands) inside = inside || (lo <= wavelength && wavelength <= hi);
        const float x = top.x + float(j);
        const float y0 = inside ? top.y : top.y + 0.35f * height;
        draw->AddRectFilled(ImVec2(x, y0), ImVec2(x + 1, top.y + height),
                            scaledColour(wavelengthColor(wavelength), inside ? 1.0 : 0.22));
    }
    endLabels("350 nm", "800 nm", smallFont);
}
