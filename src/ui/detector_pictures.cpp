// Drawing only: every figure comes from detector_plots, so that the same
// readout always gives the same picture.
#include "ui/detector_pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "optics/spectrum.h"
#include "ui/colours.h"
#include "ui/detector_plots.h"
#include "ui/readout_texts.h"

namespace {

using colours::rgba;

constexpr ImU32 kStripBackground = rgba(0x040507FF);
constexpr ImU32 kPlotBackground = rgba(0x1A1F27FF);
constexpr ImU32 kFrame = rgba(0x465060FF);
constexpr ImU32 kGrid = rgba(0xFFFFFF0C);
constexpr ImU32 kTick = rgba(0x96A0B0FF);
constexpr ImU32 kTickText = rgba(0x8C96A6FF);
// drawPolarizationEllipse writes the same three colour bytes out by hand for its outline, so a new
// profile colour has to be changed there as well.
constexpr ImU32 kProfileLine = rgba(0xF6741EFF);
constexpr ImU32 kProfileArea = rgba(0xF6741E3C);
constexpr ImU32 kSpectrumOutline = rgba(0xECF0F6D2);
constexpr ImU32 kEllipseAxes = rgba(0xFFFFFF19);

// Pushes the small font for a scope (the current one stays when there is none).
struct SmallFont {
    bool pushed = false;
    // pushed records whether a font really went on the stack, so the destructor pops exactly as
    // often as the constructor pushed.
    explicit SmallFont(ImFont* font) : pushed(font != nullptr) {
        if (pushed) ImGui::PushFont(font);
    }
    ~SmallFont() {
        if (pushed) ImGui::PopFont();
    }
    // A copy would pop the same font a second time and unbalance the GUI library's font stack.
    SmallFont(const SmallFont&) = delete;
    SmallFont& operator=(const SmallFont&) = delete;
};

// Text at a place of a picture; drawn as the GUI library draws its own
// text, so that it is part of the window's text like any label.
void plotText(ImVec2 at, ImU32 colour, const char* text) {
    // RenderText takes no colour and reads the style's text colour instead, hence the push and pop
    // around it.
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::RenderText(at, text);
    ImGui::PopStyleColor();
}

// Takes the next `height` pixels of the window for a picture.
ImVec2 reserve(float width, float height) {
    // The position has to be read before Dummy, which moves the cursor below the reserved area.
    // Dummy also adds the style's item spacing, which is why the callers set its vertical part to
    // 0.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    return at;
}

void frameAround(ImDrawList* dl, ImVec2 min, ImVec2 max) { dl->AddRect(min, max, kFrame, 3, 0, 1); }

void quarterGrid(ImDrawList* dl, ImVec2 min, ImVec2 max) {
    for (int k = 1; k <= 3; ++k) {
        // Rounding down and adding half a pixel puts the one-pixel line on a pixel centre, so it
        // stays sharp. From x = 10 and 200 wide, the lines stand at 60.5, 110.5 and 160.5.
        const float x = std::floor(min.x + (max.x - min.x) * float(k) / 4) + 0.5f;
        dl->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), kGrid);
    }
}

// Ticks and labels from `left` to `right` nm under a picture `width` wide;
// the current font is the small one.
void wavelengthScale(double left, double right, float width) {
    const float line = ImGui::GetTextLineHeight();
    const ImVec2 at = reserve(width, line + 6);
    // CalcTextSize measures with the current font, so the small font must stay pushed from here
    // until the labels are drawn, or their centring and gaps would be wrong.
    const WavelengthScale scale = layoutWavelengthScale(
        left, right, width, [](const char* text) { return ImGui::CalcTextSize(text).x; }, 6);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (float x : scale.ticks) {
        const float px = std::floor(at.x + x) + 0.5f;
        dl->AddLine(ImVec2(px, at.y), ImVec2(px, at.y + 4), kTick);
    }
    for (const TickLabel& label : scale.labels)
        plotText(ImVec2(std::round(at.x + label.x), at.y + 5), kTickText, label.text.c_str());
}

// Expects width to equal columns, as drawStripAndProfile arranges, so that each column is one
// pixel wide. Background and frame are drawn even for a dark sensor.
void strip(const SensorPictures& p, int32_t columns, float width) {
    const DetectorReadout& r = *p.readout;
    const float h = 44 * p.uiScale;
    const ImVec2 min = reserve(width, h);
    const ImVec2 max(min.x + width, min.y + h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, kStripBackground);
    // Testing the red list is enough: columnMaxima returns a full row of zeros for an empty list,
    // so the indexing below holds for green and blue too.
    if (p.scales.colour > 0 && !r.profileRed.empty()) {
        // Each channel takes its own maximum, so where several pixels share a column its red and
        // blue may come from different pixels.
        const std::vector<float> red = columnMaxima(r.profileRed, columns, p.mirrored);
        const std::vector<float> green = columnMaxima(r.profileGreen, columns, p.mirrored);
        const std::vector<float> blue = columnMaxima(r.profileBlue, columns, p.mirrored);
        for (int32_t c = 0; c < columns; ++c) {
            const size_t i = size_t(c);
            if (red[i] <= 0 && green[i] <= 0 && blue[i] <= 0) continue;
            const StripColour k = stripColour(red[i], green[i], blue[i], p.scales.colour);
            const float x = min.x + float(c);
            dl->AddRectFilled(ImVec2(x, min.y + 2), ImVec2(x + 1, max.y - 2),
                              ImGui::ColorConvertFloat4ToU32(ImVec4(k.r, k.g, k.b, 1)));
        }
    }
    // The frame comes last so that the filled columns can't cover it.
    frameAround(dl, min, max);
}

void profilePlot(const SensorPictures& p, int32_t columns, float width) {
    const float h = 60 * p.uiScale;
    const ImVec2 min = reserve(width, h);
    const ImVec2 max(min.x + width, min.y + h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, kPlotBackground);
    quarterGrid(dl, min, max);
    // A dark detector keeps a profile scale of 0 in sensorScales even when the scale is shared, so
    // it gets the message below and there is no division by 0.
    if (p.scales.profile > 0 && !p.readout->profile.empty()) {
        const std::vector<float> f = columnMaxima(p.readout->profile, columns, p.mirrored);
        std::vector<ImVec2> line(static_cast<size_t>(columns));
        for (int32_t c = 0; c < columns; ++c) {
            const float v = f[size_t(c)];
            // Zero lies 3 pixels above the bottom edge and full scale 5 below the top. With h =
            // 60, half the scale rises 26 of the 52 usable pixels. The limit of 1 keeps larger
            // values inside the plot.
            const float y = max.y - 3 - (h - 8) * float(std::min(v / p.scales.profile, 1.0));
            const float x = min.x + float(c) + 0.5f;
            line[size_t(c)] = ImVec2(x, y);
            // Only lit columns are filled, while the line gets a point for every column and so
            // runs along the base where it is dark.
            if (v > 0) dl->AddRectFilled(ImVec2(x - 0.5f, y), ImVec2(x + 0.5f, max.y - 2), kProfileArea);
        }
        dl->AddPolyline(line.data(), columns, kProfileLine, 0, 1.4f);
    } else {
        const char* text = "No light reaches this detector";
        const ImVec2 size = ImGui::CalcTextSize(text);
        plotText(ImVec2(std::round(min.x + (width - size.x) / 2), std::round(min.y + (h - size.y) / 2)), kTickText,
                 text);
    }
    frameAround(dl, min, max);
}

// The sensor's two ends and the caption between them.
void positionLine(const SensorPictures& p, float width) {
    // Positions count from the sensor's centre: a 10 mm sensor runs from -5 to 5, or from 5 to -5
    // when mirrored.
    const double leftEnd = p.mirrored ? p.size / 2 : -p.size / 2;
    const std::string left = sensorEndText(leftEnd, p.inches);
    const std::string right = sensorEndText(-leftEnd, p.inches);
    const char* caption = positionCaption(p.mirrored, p.shared);
    const float x0 = ImGui::GetCursorPosX();
    ImGui::PushStyleColor(ImGuiCol_Text, kTickText);
    ImGui::TextUnformatted(left.c_str());
    // SameLine counts from the window's left edge, so x0 is added to turn an offset within the
    // picture into one within the window.
    ImGui::SameLine(x0 + std::round((width - ImGui::CalcTextSize(caption).x) / 2));
    ImGui::TextUnformatted(caption);
    ImGui::SameLine(x0 + width - ImGui::CalcTextSize(right.c_str()).x);
    ImGui::TextUnformatted(right.c_str());
    ImGui::PopStyleColor();
}

}  // namespace

void drawStripAndProfile(const SensorPictures& p, float width) {
    const DetectorReadout& r = *p.readout;
    // Strip and profile use the same whole number of one-pixel columns, so a peak stands at the
    // same x in both. A width of 300.7 becomes 300, and anything below 1 becomes 1.
    const int32_t columns = std::max(1, int32_t(width));
    width = float(columns);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    strip(p, columns, width);
    {
        SmallFont small(p.smallFont);
        if (r.dispersionValid) {
            // The ends swap together with the columns. A mirrored sensor with 700 nm at its start
            // and 400 nm at its end is labelled from 400 to 700; layoutWavelengthScale returns no
            // ticks unless left is below right.
            const double left = p.mirrored ? r.wavelengthAtEnd : r.wavelengthAtStart;
            const double right = p.mirrored ? r.wavelengthAtStart : r.wavelengthAtEnd;
            wavelengthScale(left, right, width);
        } else {
            reserve(width, 4);
        }
    }
    profilePlot(p, columns, width);
    reserve(width, 2);
    {
        SmallFont small(p.smallFont);
        positionLine(p, width);
    }
    ImGui::PopStyleVar();
}

void drawSpectrum(const SensorPictures& p, float width, bool& logScale) {
    const DetectorReadout& r = *p.readout;
    // Written as a negation so that a NaN power also returns. Nothing has been reserved or pushed
    // yet, so the section takes no room in the window.
    if (r.spectrum.empty() || !(r.power > 0)) return;
    const float s = p.uiScale;
    const int32_t columns = std::max(1, int32_t(width));
    width = float(columns);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    reserve(width, 2 * s);
    {
        SmallFont small(p.smallFont);
        // The title shares the check box's tight frame, so both sit on one line.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 0));
        const float x0 = ImGui::GetCursorPosX();
        ImGui::TextUnformatted("Spectrum received (power per nm)");
        // Puts the check box at the right edge: the frame height is the side of its square, and 4
        // * s allows for the gap before the label.
        ImGui::SameLine(x0 + width - ImGui::CalcTextSize("Log").x - ImGui::GetFrameHeight() - 4 * s);
        // The switch is handled before the bars are computed, so a click changes the plot in the
        // same frame. Text after ## belongs to the id and isn't shown.
        ImGui::Checkbox("Log##spectrumScale", &logScale);
        ImGui::PopStyleVar();
    }

    const double span = r.spectrumMax - r.spectrumMin;
    // The list holds power per bin, and dividing by the bin width gives power per nm. With 600
    // bins from 400 to 700 nm a bin is 0.5 nm, so 0.2 mW in it counts as 0.4 mW/nm.
    const double bin = span / double(r.spectrum.size());
    const float h = 64 * s;
    const ImVec2 min = reserve(width, h);
    const ImVec2 max(min.x + width, min.y + h);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, kPlotBackground);
    quarterGrid(dl, min, max);
    if (p.scales.spectrum > 0 && bin > 0) {
        // Never mirrored: the spectrum runs from spectrumMin at the left whichever way the sensor
        // lies.
        const std::vector<float> bins = columnMaxima(r.spectrum, columns, false);
        std::vector<ImVec2> outline(static_cast<size_t>(columns));
        for (int32_t c = 0; c < columns; ++c) {
            const double m = spectrumBarHeight(bins[size_t(c)] / bin, p.scales.spectrum, logScale);
            const float x = min.x + float(c);
            const float top = max.y - 2 - float(m) * (h - 6);
            // Stored before the dark columns are skipped, because the polyline below reads a point
            // for every column.
            outline[size_t(c)] = ImVec2(x + 0.5f, top);
            if (m <= 0) continue;
            // The colour is that of the wavelength at the column's centre: 300 columns over 400 to
            // 700 nm start at 400.5 nm.
            const Rgb k = wavelengthColor(r.spectrumMin + span * (c + 0.5) / columns);
            dl->AddRectFilled(ImVec2(x, top), ImVec2(x + 1, max.y - 2),
                              ImGui::ColorConvertFloat4ToU32(ImVec4(k.r, k.g, k.b, 0.55f)));
        }
        dl->AddPolyline(outline.data(), columns, kSpectrumOutline, 0, 1.2f);
    }
    frameAround(dl, min, max);
    {
        SmallFont small(p.smallFont);
        wavelengthScale(r.spectrumMin, r.spectrumMax, width);
    }
    ImGui::PopStyleVar();
}

// Shows two shares of the light at once: a grey circle that fades as the degree of polarization
// rises, and an orange ellipse that grows stronger with it.
void drawPolarizationEllipse(const DetectorReadout& r, float uiScale) {
    const float radius = 22 * uiScale;
    const ImVec2 at = reserve(2 * radius + 4, 2 * radius + 4);
    const ImVec2 c(at.x + radius + 2, at.y + radius + 2);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddCircleFilled(c, radius, kPlotBackground, 48);
    dl->AddLine(ImVec2(c.x - radius, c.y), ImVec2(c.x + radius, c.y), kEllipseAxes);
    dl->AddLine(ImVec2(c.x, c.y - radius), ImVec2(c.x, c.y + radius), kEllipseAxes);
    const double dop = r.degreeOfPolarization;
    if (dop < 0.999) {
        // Unpolarized light gives 150, a degree of 0.5 gives 75.
        const int alpha = int((1 - dop) * 150);
        dl->AddCircle(c, 0.9f * radius, IM_COL32(0x96, 0xA0, 0xB0, alpha), 48);
    }
    if (dop > 0.02) {
        const auto offsets = polarizationEllipse(r.ellipseAngle, r.ellipticityAngle, 0.9f * radius);
        ImVec2 points[kEllipsePoints];
        for (int i = 0; i < kEllipsePoints; ++i)
            points[i] = ImVec2(c.x + offsets[size_t(i)].x, c.y + offsets[size_t(i)].y);
        // Runs from 83 at a degree of 0.02 through 167 at 0.5 to 255 at 1. The minimum below
        // matters when rounding takes the degree above 1, as a larger alpha would spill out of its
        // byte.
        const int alpha = int(dop * 175 + 80);
        dl->AddPolyline(points, kEllipsePoints, IM_COL32(0xF6, 0x74, 0x1E, std::min(alpha, 255)),
                        ImDrawFlags_Closed, 1.8f);
    }
}
