// Two small drawings of the properties panel that show a choice at once:
// the relative spectrum of a broadband source over its band, and the
// wavelength ranges a dichroic mirror reflects. Both take the available
// width and move the layout below themselves.
#pragma once

#include <utility>
#include <vector>

#include "model/element.h"

struct ImFont;

// Each pixel column is the source's peak relative weight within it, drawn
// as a bar in the colour of its wavelength; the band ends are written
// below in smallFont. 38 x uiScale high.
void spectrumStrip(const Element& source, float uiScale, ImFont* smallFont);

// 350..800 nm across the width: full-height bars where a band reflects,
// short dim ones elsewhere. 22 x uiScale high.
void bandStrip(const std::vector<std::pair<double, double>>& bands, float uiScale, ImFont* smallFont);
