// The UI fonts and the colour style of the program.
#pragma once

#include <string>

#include "app/app_state.h"

// Style figures the GUI library version has no slot for; sizes already
// multiplied by uiScale.
struct ExtraStyle {
    float separatorTextBorderSize = 1;
    float separatorTextAlignX = 0;
    float separatorTextAlignY = 0.5f;
    float separatorTextPaddingX = 0;
    float separatorTextPaddingY = 2;
    float dockingSeparatorSize = 2;  // width of the borders between tiles
};

// Font sizes in whole pixels for a scale (halves rounded away from zero).
struct FontSizes {
    float main = 15;
    float small = 13;
    float large = 18;
};
FontSizes fontSizes(float uiScale, bool builtIn);

// Adds the three fonts to the GUI context's atlas and stores them in app:
// Roboto-Medium from fontsFolder, or the built-in font when it is missing.
// Returns false when the built-in font had to serve.
bool loadFonts(AppState& app, const std::string& fontsFolder);

// Sets the GUI context's style for uiScale and the extra figures below.
void applyStyle(float uiScale);
const ExtraStyle& extraStyle();

// The accent colour #F6741E as RGBA floats.
constexpr float kAccentR = 246 / 255.0f, kAccentG = 116 / 255.0f, kAccentB = 30 / 255.0f;
