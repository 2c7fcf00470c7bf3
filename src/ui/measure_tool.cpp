/*
 * Keeps one two-point measurement in app.measure and draws it over the canvas. A press moves its
 * state from Idle to Stretching, then Done, then back to Idle, while the per-frame drawing pulls
 * the end point after the pointer as long as the state is Stretching. Presses and hovering find
 * their point through the same snap search, so a press lands where the marker stood if both agree
 * on the bypass. Points are stored in bench coordinates and converted to screen pixels at drawing
 * time, so the line stays on the bench when the view changes.
 */
#include "ui/measure_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "model/units.h"
#include "ui/canvas_banner.h"
#include "ui/colours.h"
#include "ui/value_fields.h"

namespace {

SnapPoint snapUnderPointer(const AppState& app, bool bypass) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    return measureSnap(app.bench, app.view, app.snapMode, {m.x, m.y}, bypass);
}

// Every hovered frame: the snap under the pointer; a line being stretched
// follows it.
void hoverUpdate(AppState& app) {
    MeasureTool& m = app.measure;
    // Alt is read from the GUI here, whereas measureClick gets its bypass from the caller.
    m.hoverSnap = snapUnderPointer(app, ImGui::GetIO().KeyAlt);
    if (m.state == MeasureState::Stretching) {
        m.endX = m.hoverSnap.x;
        m.endY = m.hoverSnap.y;
        m.endLabel = m.hoverSnap.label;
    }
}

// A diamond with the snap's name beside it, or a faint cross when free.
void hoverMarker(ImDrawList* dl, const AppState& app) {
    const SnapPoint& s = app.measure.hoverSnap;
    // The pixel offsets are added after the conversion to screen, so the marker keeps its size at
    // any zoom.
    const ScreenPoint p = worldToScreen(app.view, s.x, s.y);
    if (!s.snapped) {
        dl->AddLine(ImVec2(p.x - 7, p.y), ImVec2(p.x + 7, p.y), colours::accentFaint, 1.2f);
        dl->AddLine(ImVec2(p.x, p.y - 7), ImVec2(p.x, p.y + 7), colours::accentFaint, 1.2f);
        return;
    }
    const ImVec2 diamond[4] = {ImVec2(p.x - 6, p.y), ImVec2(p.x, p.y - 6), ImVec2(p.x + 6, p.y), ImVec2(p.x, p.y + 6)};
    dl->AddPolyline(diamond, 4, colours::accent, ImDrawFlags_Closed, 1.8f);
    if (s.label.empty()) return;
    const ImVec2 at(p.x + 10, p.y + 8);
    const ImVec2 size = ImGui::CalcTextSize(s.label.c_str());
    dl->AddRectFilled(ImVec2(at.x - 4, at.y - 2), ImVec2(at.x + size.x + 4, at.y + size.y + 2),
                      colours::bannerBackground, 3);
    dl->AddText(at, colours::accent, s.label.c_str());
}

void measuredLine(ImDrawList* dl, ImVec2 S, ImVec2 E) {
    dl->AddLine(S, E, colours::accent, 1.6f);
    const float dx = E.x - S.x, dy = E.y - S.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Right after the first press both ends coincide and the length is 0, so this test also guards
    // the division. The end ticks follow the line's normal at 6 px to either side: for dx 30, dy
    // 40 the length is 50 and n is (-4.8, 3.6).
    if (length > 1) {
        const ImVec2 n(-dy / length * 6, dx / length * 6);
        dl->AddLine(ImVec2(S.x + n.x, S.y + n.y), ImVec2(S.x - n.x, S.y - n.y), colours::accent, 1.6f);
        dl->AddLine(ImVec2(E.x + n.x, E.y + n.y), ImVec2(E.x - n.x, E.y - n.y), colours::accent, 1.6f);
    }
    dl->AddCircleFilled(S, 3, colours::accent);
    dl->AddCircleFilled(E, 3, colours::accent);
}

void readoutPlate(ImDrawList* dl, const AppState& app, ImVec2 S, ImVec2 E) {
    const std::vector<std::string> lines = measurementReadout(app.measure, app.inchUnits);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    // The lines are joined first so that the plate is sized from the whole block, widest line
    // included.
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const float left = (S.x + E.x) / 2 - size.x / 2;
    const float top = readoutTop(S.y, E.y, size.y, app.view.canvasY);
    const ImVec2 plateMin(left - 8, top - 5), plateMax(left + size.x + 8, top + size.y + 5);
    dl->AddRectFilled(plateMin, plateMax, colours::readoutBackground, 4);
    // The outline stays faint while the end still follows the pointer and turns to the full accent
    // once the measurement is fixed.
    const ImU32 outline = app.measure.state == MeasureState::Done ? colours::accent : colours::accentFaint;
    dl->AddRect(plateMin, plateMax, outline, 4, 0, 1.0f);
    dl->AddText(ImVec2(left, top), colours::bannerText, text.c_str());
}

void measurementOverlay(ImDrawList* dl, const AppState& app) {
    const MeasureTool& m = app.measure;
    const ScreenPoint s = worldToScreen(app.view, m.startX, m.startY);
    const ScreenPoint e = worldToScreen(app.view, m.endX, m.endY);
    const ImVec2 S(s.x, s.y), E(e.x, e.y);
    measuredLine(dl, S, E);
    readoutPlate(dl, app, S, E);
}

}  // namespace

void measureClick(AppState& app, bool bypass) {
    MeasureTool& m = app.measure;
    const SnapPoint s = snapUnderPointer(app, bypass);
    switch (m.state) {
    case MeasureState::Idle:
        // Start and end are set together, so the overlay begins as a zero-length line instead of
        // reaching to the end of the previous measurement.
        m.startX = m.endX = s.x;
        m.startY = m.endY = s.y;
        m.startLabel = m.endLabel = s.label;
        m.state = MeasureState::Stretching;
        break;
    case MeasureState::Stretching:
        m.endX = s.x;
        m.endY = s.y;
        m.endLabel = s.label;
        m.state = MeasureState::Done;
        break;
    // This press just hides the measurement: its snap is dropped, and the old points stay stored
    // until the next press from Idle overwrites them.
    case MeasureState::Done: m.state = MeasureState::Idle; break;
    }
}

std::vector<std::string> measurementReadout(const MeasureTool& m, bool inchUnits) {
    const double dx = m.endX - m.startX, dy = m.endY - m.startY;
    const double d = std::sqrt(dx * dx + dy * dy);
    // atan2 covers all four quadrants and gives 0 when both differences are 0. For dx 30, dy 40 in
    // mm the first line reads 50.000 mm, 1.9685 in and 53.1 degrees.
    const double theta = std::atan2(dy, dx) * kRadToDeg;
    char first[128];
    if (inchUnits)
        std::snprintf(first, sizeof first, "%.4f in   (%.3f mm)   %.1f\xC2\xB0", d / kMmPerInch, d, theta);
    else
        std::snprintf(first, sizeof first, "%.3f mm   (%.4f in)   %.1f\xC2\xB0", d, d / kMmPerInch, theta);
    std::vector<std::string> lines{first, "dX " + formatLengthDigits(dx, inchUnits, 4, 3) + "   dY " +
                                              formatLengthDigits(dy, inchUnits, 4, 3)};
    if (!m.startLabel.empty() || !m.endLabel.empty()) {
        // Both branches give a temporary string, which the const reference keeps alive until the
        // end of the block.
        const std::string& a = m.startLabel.empty() ? std::string("point") : m.startLabel;
        const std::string& b = m.endLabel.empty() ? std::string("point") : m.endLabel;
        lines.push_back(a + "  to  " + b);
    }
    return lines;
}

float readoutTop(float startY, float endY, float textHeight, float canvasTop) {
    // Screen y grows downwards, so the smaller y is the higher end. With ends at 300 and 200, text
    // 30 high and the canvas top at 40, the result is 156; with the upper end at 80 it would be
    // 36, less than 44, so the text goes to 314 instead.
    const float above = std::min(startY, endY) - textHeight - 14;
    if (above < canvasTop + 4) return std::max(startY, endY) + 14;
    return above;
}

void drawMeasureOverlays(ImDrawList* dl, AppState& app, bool canvasHovered) {
    const bool active = app.activeTool == CanvasTool::Measure && app.placingType < 0 && canvasHovered;
    // The update comes before the drawing, so the stretched line and the marker both show this
    // frame's pointer position.
    if (active) hoverUpdate(app);
    // Not tied to the active tool or to hovering: a measurement stays visible while the pointer is
    // elsewhere or another tool is in use.
    if (app.measure.state != MeasureState::Idle) measurementOverlay(dl, app);
    if (!active) return;
    hoverMarker(dl, app);
    if (app.measure.state == MeasureState::Idle && app.measure.hoverSnap.label.empty())
        drawCanvasBanner(dl, app.view, kMeasureStartBanner, colours::scaleText, 0);
}
