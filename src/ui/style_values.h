// Style values the GUI library version has no slot for, which the widgets
// draw with, and the three UI fonts.
#pragma once

struct ImFont;

// Sizes already multiplied by uiScale.
struct ExtraStyle {
    float separatorTextBorderSize = 1;
    float separatorTextAlignX = 0;
    float separatorTextAlignY = 0.5f;
    float separatorTextPaddingX = 0;
    float separatorTextPaddingY = 2;
    float dockingSeparatorSize = 2;  // width of the borders between tiles
    float tabBarOverlineSize = 2;    // the line on the selected tab
    // Packed colours of that line (see ui/tab_overline.h): focused window, other.
    unsigned int tabSelectedOverline = 0;
    unsigned int tabDimmedSelectedOverline = 0;
};

// The figures for a scale.
ExtraStyle scaledExtraStyle(float uiScale);

// The process-wide figures, set together with the GUI library's style.
void setExtraStyle(const ExtraStyle& style);
const ExtraStyle& extraStyle();

// The UI fonts; all three are the built-in font when the font file is missing.
struct UiFonts {
    ImFont* main = nullptr;
    ImFont* small = nullptr;
    ImFont* large = nullptr;
};
