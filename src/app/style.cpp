// Fonts and colours. The style table names a few slots newer than the GUI
// library here; those are mapped to their 1.86 names or kept in ExtraStyle.
#include "app/style.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <imgui.h>

#include "app/font_file_check.h"
#include "ui/colours.h"

namespace {

// Latin-1, Greek, general punctuation dashes to ellipsis, and primes.
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0x2010, 0x2027, 0x2032, 0x2033, 0};

float wholePixels(float size) { return std::round(size); }

// The rasterizer trusts its input, so a damaged or truncated file must
// not reach it.
bool fontFileIsSafe(const std::string& path) {
    // The table holds pairs of first and last code point, closed by a zero, hence the step of two.
    // The check is given the same ranges that loadFonts hands to the atlas; keep the two in step,
    // or glyphs would be rasterized that were not checked.
    std::vector<CodepointRange> ranges;
    for (const ImWchar* r = kGlyphRanges; r[0] != 0; r += 2) ranges.push_back({r[0], r[1]});
    return trueTypeFontFileIsSafe(path, ranges);
}

// Channels run from 0 to 255 but alpha from 0 to 1, and nothing is clamped: rgb(255, 170, 90)
// gives about 1, 0.667, 0.353, 1.
ImVec4 rgb(int r, int g, int b, float a = 1) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a); }
// The accent slots differ in opacity alone, so a change of colours::accent recolours them
// together.
ImVec4 accent(float a) { return colours::withAlphaF(colours::accent, a); }

}  // namespace

// At scale 1.25 the file font gets 18.75, 15.625 and 22.5, rounded to 19, 16 and 23; the built-in
// font gets 16.25, rounded to 16, for all three.
FontSizes fontSizes(float uiScale, bool builtIn) {
    FontSizes s;
    if (builtIn) {
        s.main = s.small = s.large = wholePixels(13 * uiScale);
    } else {
        s.main = wholePixels(15 * uiScale);
        s.small = wholePixels(12.5f * uiScale);
        s.large = wholePixels(18 * uiScale);
    }
    return s;
}

// All three sizes come from the file or none does. The output is written on success or after the
// fallback, so it does not keep pointers to fonts that Clear has destroyed.
bool loadFonts(UiFonts& out, float uiScale, const std::string& fontsFolder) {
    ImGuiIO& io = ImGui::GetIO();
    const std::string path = fontsFolder + "/Roboto-Medium.ttf";
    if (fontFileIsSafe(path)) {
        const FontSizes sizes = fontSizes(uiScale, false);
        ImFontConfig config;
        config.OversampleH = 2;
        config.OversampleV = 2;
        ImFont* fonts[3] = {};
        // The order main, small, large must match the assignments from fonts[] below.
        const float px[3] = {sizes.main, sizes.small, sizes.large};
        for (int i = 0; i < 3; i++)
            fonts[i] = io.Fonts->AddFontFromFileTTF(path.c_str(), px[i], &config, kGlyphRanges);
        // Building the atlas here makes the rasterizer read the file now, while a refusal can
        // still lead to the built-in font.
        if (fonts[0] && fonts[1] && fonts[2] && io.Fonts->Build()) {
            out.main = fonts[0];
            out.small = fonts[1];
            out.large = fonts[2];
            return true;
        }
        // A file the rasterizer still rejects: start over with the built-in font.
        io.Fonts->Clear();
    }
    // A fresh config, so the oversampling chosen for the file font does not carry over. Without a
    // size, AddFontDefault would use 13 px at any scale.
    ImFontConfig config;
    config.SizePixels = fontSizes(uiScale, true).main;
    ImFont* font = io.Fonts->AddFontDefault(&config);
    out.main = out.small = out.large = font;
    return false;
}

// Builds the style from a new ImGuiStyle instead of the current one, because ScaleAllSizes
// multiplies whatever it finds. At s = 1.5 the frame padding of 8 by 4 becomes 12 by 6; scaling
// the live style a second time would make it 18 by 9.
void applyStyle(float s) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowPadding = ImVec2(10, 10);
    style.WindowRounding = 6;
    style.WindowBorderSize = 1;
    style.WindowTitleAlign = ImVec2(0, 0.5f);
    style.WindowMenuButtonPosition = ImGuiDir_None;
    style.ChildRounding = 5;
    style.PopupRounding = 5;
    style.PopupBorderSize = 1;
    style.FramePadding = ImVec2(8, 4);
    style.FrameRounding = 4;
    style.FrameBorderSize = 0;
    style.ItemSpacing = ImVec2(8, 6);
    style.ItemInnerSpacing = ImVec2(6, 4);
    style.IndentSpacing = 14;
    style.ScrollbarSize = 12;
    style.ScrollbarRounding = 6;
    style.GrabMinSize = 10;
    style.GrabRounding = 4;
    style.TabRounding = 4;
    // Must follow the sizes above, which are for scale 1. Border widths are not scaled by this
    // call and stay at one pixel.
    style.ScaleAllSizes(s);

    // layoutTiles takes the gap between the tiles from these figures, so they have to be set for
    // the same scale as the style.
    ExtraStyle extra = scaledExtraStyle(s);
    extra.tabSelectedOverline = ImGui::ColorConvertFloat4ToU32(accent(1));
    extra.tabDimmedSelectedOverline = ImGui::ColorConvertFloat4ToU32(accent(0.55f));
    setExtraStyle(extra);

    // Slots not set below keep the colours of the dark theme.
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = rgb(226, 231, 238);
    c[ImGuiCol_TextDisabled] = rgb(138, 149, 166);
    // Selected tabs share the window background, so a tab runs into the panel under it.
    c[ImGuiCol_WindowBg] = c[ImGuiCol_TabActive] = c[ImGuiCol_TabUnfocusedActive] = rgb(30, 36, 45);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_BorderShadow] = c[ImGuiCol_ScrollbarBg] = c[ImGuiCol_TableRowBg] =
        rgb(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = rgb(34, 41, 51, 0.98f);
    c[ImGuiCol_Border] = c[ImGuiCol_Separator] = c[ImGuiCol_TableBorderStrong] = rgb(52, 61, 76);
    c[ImGuiCol_FrameBg] = rgb(42, 50, 62);
    c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_TabHovered] = rgb(54, 64, 79);
    c[ImGuiCol_FrameBgActive] = rgb(66, 77, 94);
    c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgCollapsed] = c[ImGuiCol_MenuBarBg] = c[ImGuiCol_Tab] =
        c[ImGuiCol_TabUnfocused] = rgb(22, 26, 33);
    c[ImGuiCol_TitleBgActive] = rgb(26, 31, 39);
    c[ImGuiCol_ScrollbarGrab] = rgb(62, 72, 88);
    c[ImGuiCol_ScrollbarGrabHovered] = rgb(84, 96, 115);
    c[ImGuiCol_ScrollbarGrabActive] = c[ImGuiCol_CheckMark] = c[ImGuiCol_SliderGrab] =
        c[ImGuiCol_SeparatorActive] = c[ImGuiCol_ResizeGripActive] = c[ImGuiCol_PlotLines] =
            c[ImGuiCol_PlotHistogram] = c[ImGuiCol_DragDropTarget] = c[ImGuiCol_NavHighlight] = accent(1);
    c[ImGuiCol_SliderGrabActive] = rgb(255, 170, 90);
    c[ImGuiCol_Button] = rgb(50, 59, 73);
    c[ImGuiCol_ButtonHovered] = rgb(68, 80, 98);
    c[ImGuiCol_ButtonActive] = accent(0.85f);
    c[ImGuiCol_Header] = accent(0.22f);
    c[ImGuiCol_HeaderHovered] = accent(0.30f);
    c[ImGuiCol_HeaderActive] = accent(0.45f);
    c[ImGuiCol_SeparatorHovered] = accent(0.60f);
    c[ImGuiCol_ResizeGrip] = accent(0.15f);
    c[ImGuiCol_ResizeGripHovered] = accent(0.50f);
    c[ImGuiCol_TableHeaderBg] = rgb(38, 45, 56);
    c[ImGuiCol_TableBorderLight] = rgb(44, 52, 65);
    c[ImGuiCol_TableRowBgAlt] = rgb(255, 255, 255, 0.025f);
    c[ImGuiCol_TextSelectedBg] = accent(0.35f);
    c[ImGuiCol_ModalWindowDimBg] = rgb(8, 10, 13, 0.60f);

    // Replaces the whole live style at once, dropping any earlier change made to it directly.
    ImGui::GetStyle() = style;
}
