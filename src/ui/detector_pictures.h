// The pictures of a detector window, drawn into the current window at the
// cursor: the colour strip with its wavelength scale, the profile plot with
// the sensor's ends under it, the spectrum plot and the polarization
// ellipse.
#pragma once

#include "detectors/readout.h"
#include "ui/detector_plots.h"

struct ImFont;

// What the pictures of one window are drawn from.
struct SensorPictures {
    const DetectorReadout* readout = nullptr;
    double size = 0;  // sensor width, mm
    SensorScales scales;
    bool mirrored = false;
    bool shared = false;
    bool inches = true;
    float uiScale = 1;
    ImFont* smallFont = nullptr;  // none: the current font
};

// The strip, its wavelength scale (when the readout found a dispersion),
// the profile plot and the line with the sensor's ends, `width` pixels wide.
void drawStripAndProfile(const SensorPictures& p, float width);

// The spectrum title with the "Log" switch, the spectrum plot and its
// wavelength scale; only for a readout with light.
void drawSpectrum(const SensorPictures& p, float width, bool& logScale);

// The ellipse picture of the readout's polarization on a small disc.
void drawPolarizationEllipse(const DetectorReadout& readout, float uiScale);
