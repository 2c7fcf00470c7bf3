/*
 * Draws a one-line bar along the bottom of the main viewport, with one text at each end. The right
 * text is built and measured first, because its width fixes where it starts and how much room is
 * left for the other. The left text is the pointer text when there is one and the fixed hint
 * otherwise.
 */
#include "app/status_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/text_fit.h"
#include "ui/value_fields.h"

const char* const statusHint =
    "Wheel: zoom   -   Drag empty space or right-drag: pan   -   Drag an element to move it (Shift: X or Y "
    "only); drag a corner dot of the selected element to rotate; right-click for more";

// An empty tracing text, or a selected id that finds no element, drops out together with its
// separator.
std::string statusRightText(const AppState& app) {
    std::string text = tracingText(app.traceWorker);
    if (!text.empty()) text += "   |   ";
    if (const Element* e = findElement(app.bench, app.selectedId)) {
        text += e->name + "   " + formatLength(e->x, app.inchUnits) + ", " + formatLength(e->y, app.inchUnits) + "   |   ";
    }
    return text + app.statusMessage;
}

void drawStatusBar(AppState& app) {
    const float s = app.uiScale;
    // Pushed before the height is taken, since GetFrameHeight follows the current font.
    if (app.fonts.small) ImGui::PushFont(app.fonts.small);
    const float height = ImGui::GetFrameHeight();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8 * s, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetColorU32(ImGuiCol_MenuBarBg));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNavFocus |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    // Takes its height off the work area being built for this frame, which layoutTiles later
    // divides among the panels.
    const bool open = ImGui::BeginViewportSideBar("##statusBar", ImGui::GetMainViewport(), ImGuiDir_Down, height, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    if (open) {
        const std::string right = statusRightText(app);
        float x = ImGui::GetWindowWidth() - ImGui::CalcTextSize(right.c_str()).x - 14 * s;
        if (x < 0) x = 0;

        // On a narrow window the right part wins; the left text is cut short,
        // at a word and with an ellipsis, a gap before the right part.
        ImGui::AlignTextToFramePadding();
        // With s = 1, a 1000 px window and a 300 px right text, x is 686 and room is 686 - 8 - 24
        // = 654.
        const float room = x - ImGui::GetCursorPosX() - 24 * s;
        if (app.cursorText.empty())
            ImGui::TextDisabled("%s", fitTextEnd(statusHint, room, guiTextWidth).c_str());
        else
            ImGui::TextUnformatted(fitTextEnd(app.cursorText, room, guiTextWidth).c_str());

        ImGui::SameLine(x);
        ImGui::TextDisabled("%s", right.c_str());
    }
    // Needed even when the bar was not open, as with a plain Begin.
    ImGui::End();
    if (app.fonts.small) ImGui::PopFont();
}
