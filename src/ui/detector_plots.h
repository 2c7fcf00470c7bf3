// The figures behind the detector windows' pictures, apart from any drawing:
// the brightness scale shared by all detectors, the mapping of sensor pixels
// to screen columns, the wavelength scale's ticks and labels, the strip's
// colour, the spectrum bars, the polarization ellipse and where a window
// first opens.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "detectors/readout.h"
#include "model/element.h"

// The largest irradiance (mW/mm), colour value (per mm) and spectral power
// (mW/nm) over the readouts of all detector elements of the bench, so that
// sensors of different widths and pixel counts compare fairly.
struct ScaleMaxima {
    double irradiance = 0;
    double colour = 0;
    double spectrum = 0;
};
ScaleMaxima sharedScaleMaxima(const Bench& bench, const std::map<int32_t, DetectorReadout>& readouts);

// The values at which one detector's plots reach full height: its own
// largest values, or with the shared scale the largest over all detectors
// at its own pixel width, so that a dimmer detector draws darker and lower.
struct SensorScales {
    double profile = 0;   // mW per pixel
    double colour = 0;    // colour sum per pixel
    double spectrum = 0;  // mW per nm
};
SensorScales sensorScales(const Element& detector, const DetectorReadout& readout, const ScaleMaxima& shared,
                          bool sharedScale);

// The pixels (or spectrum bins) lo..hi that screen column `column` of
// `columns` shows out of `count`; mirrored columns run from the far end.
// count must be positive.
struct PixelRange {
    int32_t lo = 0;
    int32_t hi = 0;
};
PixelRange columnRange(int32_t column, int32_t columns, int32_t count, bool mirrored);

// The largest value of each column's range, so that peaks narrower than a
// column stay visible. An empty list gives zeros.
std::vector<float> columnMaxima(const std::vector<float>& values, int32_t columns, bool mirrored);

// Distance between wavelength ticks (nm) for a scale spanning `span` nm.
double wavelengthTickStep(double span);

struct TickLabel {
    float x = 0;  // left end of the text, from the scale's left end
    std::string text;
};
struct WavelengthScale {
    std::vector<float> ticks;  // x of every tick, from the scale's left end
    std::vector<TickLabel> labels;
};
// Ticks on the multiples of the tick step between `left` and `right` nm over
// `width` pixels; labels centred on their ticks but kept inside the width,
// the last one with its unit, and a label left out where it would come
// within `gap` pixels of the one before.
WavelengthScale layoutWavelengthScale(double left, double right, float width,
                                      const std::function<float(const char*)>& textWidth, float gap);

// The colour of a strip column from its colour sums and the scale d: each
// channel's share of d, brightened by the display gamma 0.55.
struct StripColour {
    float r = 0, g = 0, b = 0;
};
StripColour stripColour(float red, float green, float blue, double scale);

// Height of a spectrum bar as a share of the plot: the linear share of the
// scale, or four decades on the log scale; 0 for no light.
double spectrumBarHeight(double value, double scale, bool logScale);

// The polarization ellipse as 48 points around the centre, in screen
// coordinates (y down): axis angle psi and ellipticity angle chi in degrees;
// the half axes are radius x cos(chi) and radius x sin(chi).
struct ScreenOffset {
    float x = 0, y = 0;
};
constexpr int kEllipsePoints = 48;
std::array<ScreenOffset, kEllipsePoints> polarizationEllipse(double psiDeg, double chiDeg, float radius);

// Place and size of detector window number `ordinal` (counting every
// detector) when it opens for the first time: in columns over the canvas.
struct WindowPlacement {
    float x = 0, y = 0, width = 0, height = 0;
};
WindowPlacement firstUsePlacement(int32_t ordinal, float canvasX, float canvasY, float canvasWidth, float uiScale);
