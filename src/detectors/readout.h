// What one line detector receives after a trace: the irradiance profile and
// its colour, received power, centroid and widths, the spectrum, the
// polarization state, fringe visibility and a spectrometer's dispersion.
#pragma once

#include <cstdint>
#include <vector>

#include "model/element.h"
#include "optics/trace.h"

// One wavelength key (0.01 nm steps) of the light received.
struct SpectrumLine {
    double wavelength = 0;    // nm, of the last hit with this key
    double power = 0;         // mW, summed over the hits with this key
    double meanPosition = 0;  // mm, power-weighted mean pos (0 when power is 0)
};

struct DetectorReadout {
    double power = 0;           // mW, interference included
    double centroid = 0;        // mm
    double rmsWidth = 0;        // mm
    double fwhm = 0;            // mm, whole pixels
    double peakIrradiance = 0;  // mW per mm
    uint32_t rayCount = 0;
    double minWavelength = 0;  // nm
    double maxWavelength = 0;  // nm

    // mW per pixel, detectorPixelCount entries; all four are empty when the
    // detector received no hits (read them as dark pixels).
    std::vector<float> profile;
    std::vector<float> profileRed;
    std::vector<float> profileGreen;
    std::vector<float> profileBlue;

    std::vector<SpectrumLine> spectrumLines;  // ascending wavelength key

    double rawPower = 0;  // mW, plain sum of the hit powers
    bool coherentLight = false;
    double visibility = 0;
    int32_t beamCount = 0;

    bool hasPolarization = false;
    double s1 = 0, s2 = 0, s3 = 0;
    double degreeOfPolarization = 0;
    double ellipseAngle = 0;      // degrees, -90..90
    double ellipticityAngle = 0;  // degrees, -45..45, positive right-handed

    std::vector<float> spectrum;  // 600 bins, mW; empty without hits
    double spectrumMin = 0;       // nm
    double spectrumMax = 0;       // nm

    bool dispersionValid = false;
    bool dispersionReversed = false;
    double wavelengthAtStart = 0;  // nm at pos = -size/2
    double wavelengthAtEnd = 0;    // nm at pos = +size/2
};

constexpr int32_t kSpectrumBins = 600;

// Pixel count a detector actually uses: its `pixels` clamped to 8..4096.
int32_t detectorPixelCount(const Element& detector);

// The readout of one detector from its hits. The bench supplies the source
// elements (looked up by sourceId; a missing source is tolerated);
// `interference` is the bench-wide switch that sums coherent light as waves.
// Without hits the readout is a default DetectorReadout: every figure 0 or
// false and every list empty. A caller that reads again after every edit
// may keep the broadband sources' samples in `spectra`; the figures stay
// the same.
DetectorReadout computeDetectorReadout(const Element& detector,
                                       const std::vector<DetectorHit>& hits,
                                       const Bench& bench, bool interference,
                                       SpectrumCache* spectra = nullptr);

struct PixelColour {
    float r = 0, g = 0, b = 0;
};

// Adds an amount to pixel j: the profile, the three colour lists and the
// spectrum bin of the wavelength (so the spectrum gets what the pixels get).
// The readout's lists must already be sized; j must lie in 0..N-1.
void addToPixel(DetectorReadout& readout, int32_t j, double amount, const PixelColour& colour,
                double wavelength);

struct PixelSpans;

// Spreads power evenly over the face interval [from, to] (mm from the centre)
// of a sensor `size` wide; what falls outside the sensor is lost. A footprint
// of up to kDirectPixels pixels is added pixel by pixel; of a wider one only
// the two end pixels are, and the whole pixels between them go into `wide`
// as one run, for addSpansInto (detectors/pixel_spans.h) to add later.
void depositPower(DetectorReadout& readout, PixelSpans& wide, double size, double from, double to,
                  double wavelength, double power);

constexpr int32_t kDirectPixels = 64;
