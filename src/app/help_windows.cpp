/*
 * Draws two optional ImGui windows, a two-column table of controls and an about box with the logo.
 * The caller runs the entry point once per frame, and each window is submitted only while its flag
 * in AppState is set. ImGui gets the address of that flag, so its close button clears it and the
 * next frame skips the window. Both windows scale with uiScale, start centred on the main viewport
 * and share the accent colour. The code keeps no state of its own beyond constant data.
 */
#include "app/help_windows.h"

#include <algorithm>
#include <cstdint>

#include <imgui.h>

#include "ui/colours.h"

namespace {

const ImVec4 kAccent = colours::withAlphaF(colours::accent, 1);

struct HelpRow {
    const char* what;
    const char* how;
};

// The degree sign is written as its two UTF-8 bytes. A hex escape swallows every hex digit after
// it, so the character following \xB0 must not be 0-9 or a-f; here it is a space, a semicolon or
// the closing quote.
const HelpRow kControls[] = {
    {"Place an element", "Click it in the Elements panel, then click on the bench"},
    {"Move",
     "Drag the element anywhere on its body (snaps to the chosen grid; hold Alt to bypass). Hold Shift to move "
     "along X or Y only"},
    {"Fine adjust",
     "Properties > Fine axial offset: micrometre / nanometre moves along the element's axis, e.g. to walk "
     "interference fringes"},
    {"Rotate", "Select it, then drag one of its corner dots (1\xC2\xB0 steps; Shift 15\xC2\xB0; Alt free), or press R / Shift+R"},
    {"Reset orientation",
     "Right-click the element > Reset orientation > 0\xC2\xB0 / 90\xC2\xB0 / 180\xC2\xB0 / 270\xC2\xB0"},
    {"Exact position", "Type X, Y and angle in Properties (Ctrl+click a field to type)"},
    {"Place by measurement", "Properties > Place by measurement: distance from another element"},
    {"Measure",
     "M, then click a start point and an end point; a third click clears. Snaps to corners, edges, vertices, "
     "nodal and focal points (Alt: free)"},
    {"Typing lengths",
     "Double-click a length field and type, with or without a unit: 25 mm, 1.5 in, 1/4 in, 2.5 cm"},
    {"Pan", "Drag empty space, or drag with the right / middle button"},
    {"Zoom", "Mouse wheel; F fits the breadboard"},
    {"Nudge", "Arrow keys (one snap step)"},
    {"Context menu", "Right-click an element"},
    {"Duplicate / delete", "Ctrl+D  /  Del"},
    {"Undo / redo", "Ctrl+Z  /  Ctrl+Y"},
    {"New / open / save", "Ctrl+N  /  Ctrl+O  /  Ctrl+S  (Ctrl+Shift+S: save as)"},
    {"Cancel", "Esc"},
};

ImVec2 viewportCentre() { return ImGui::GetMainViewport()->GetCenter(); }

void controlsWindow(AppState& app) {
    // A height of 0 lets ImGui fit that axis to the contents. The condition applies size and
    // position only when ImGui has no stored settings for the window, so a user's own placement is
    // kept.
    ImGui::SetNextWindowSize(ImVec2(520 * app.uiScale, 0), ImGuiCond_FirstUseEver);
    // The 0.5, 0.5 pivot puts the window's middle, not its top left corner, on the viewport
    // centre.
    ImGui::SetNextWindowPos(viewportCentre(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin("Controls and shortcuts", &app.showControls, ImGuiWindowFlags_NoCollapse)) {
        // EndTable may be called only when BeginTable returned true, whereas End below must follow
        // Begin whatever it returned.
        if (ImGui::BeginTable("help", 2, ImGuiTableFlags_RowBg)) {
            ImGui::TableSetupColumn("##what", ImGuiTableColumnFlags_WidthStretch, 1.0f);
            // The stretch weights share the width 1 to 2.6, so the explanations get about 72
            // percent of it.
            ImGui::TableSetupColumn("##how", ImGuiTableColumnFlags_WidthStretch, 2.6f);
            for (const HelpRow& row : kControls) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextColored(kAccent, "%s", row.what);
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", row.how);
            }
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

void aboutWindow(AppState& app) {
    const float s = app.uiScale;
    // Width fixed, height fitted to the contents (it cannot be resized).
    ImGui::SetNextWindowSize(ImVec2(460 * s, 0), ImGuiCond_Always);
    ImGui::SetNextWindowPos(viewportCentre(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin("About Lumestack", &app.showAbout, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        const ImageTexture& logo = app.logoImage;
        // Texture 0 means no picture was loaded, and the window then opens with text only. The
        // size checks also keep the height calculation from dividing by zero.
        if (logo.texture != 0 && logo.width > 0 && logo.height > 0) {
            const float avail = ImGui::GetContentRegionAvail().x;
            const float w = std::min(360 * s, avail);
            // Keeps the picture's proportions: a 720 x 180 logo drawn 360 wide becomes 90 high.
            // With 440 available, the cursor then moves right by 40 to centre it.
            const float h = w * static_cast<float>(logo.height) / static_cast<float>(logo.width);
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) * 0.5f);
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(logo.texture)), ImVec2(w, h));
            ImGui::Dummy(ImVec2(0, 4));
        }
        // The large font may be null; push and pop test the same pointer, so the font stack stays
        // balanced.
        if (app.fonts.large) ImGui::PushFont(app.fonts.large);
        ImGui::TextColored(kAccent, "Lumestack");
        if (app.fonts.large) ImGui::PopFont();
        ImGui::SameLine();
        ImGui::TextDisabled("%s  by Corvane", "version 1.0.0");
        ImGui::TextWrapped("A 2-D planner for optical breadboards with geometric ray tracing.");
        ImGui::Dummy(ImVec2(0, 4));
        ImGui::TextWrapped(
            "The model is geometric and two-dimensional: rays, Snell refraction with glass dispersion, conic "
            "mirrors, the grating equation and power bookkeeping. Rays carry their optical path length and a "
            "Jones matrix, so light from coherent sources interferes at detectors and polarizers, wave plates "
            "and polarizing splitters act on it. It does not model diffraction (slit patterns, spot sizes) or "
            "out-of-plane effects. Detector irradiance is per unit length of sensor in the plane of the bench.");
    }
    ImGui::End();
}

}  // namespace

void drawHelpWindows(AppState& app) {
    if (app.showControls) controlsWindow(app);
    if (app.showAbout) aboutWindow(app);
}
