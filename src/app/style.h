// The UI fonts and the colour style of the program.
#pragma once

#include <string>

#include "ui/style_values.h"

// Font sizes in whole pixels for a scale (halves rounded away from zero).
struct FontSizes {
    float main = 15;
    float small = 13;
    float large = 18;
};
FontSizes fontSizes(float uiScale, bool builtIn);

// Adds the three fonts for uiScale to the GUI context's atlas and fills
// fonts: Roboto-Medium from fontsFolder, or the built-in font when it is
// missing. Returns false when the built-in font had to serve.
bool loadFonts(UiFonts& fonts, float uiScale, const std::string& fontsFolder);

// Sets the GUI context's style and the extra style figures for uiScale.
void applyStyle(float uiScale);
