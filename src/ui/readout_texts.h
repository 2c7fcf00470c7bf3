// The texts that the detector windows and the readouts panel show for the
// figures of a trace: each figure with its unit, in the chosen length unit.
#pragma once

#include <cstdint>
#include <string>

#include "detectors/readout.h"

// A measured length in the chosen unit, like formatLengthDigits, but a value
// that rounds to zero reads "0.000", never "-0.000": a centred beam must
// not flicker between signs.
std::string readoutLength(double mm, bool inches, int decimalsIn, int decimalsMm);

// An end of the sensor under the profile: "+0.394 in", "-10.0 mm".
std::string sensorEndText(double mm, bool inches);

// The caption between the sensor ends: whether the picture is mirrored and
// whether it uses the shared brightness scale.
const char* positionCaption(bool mirrored, bool shared);

// Photocurrent of a responsivity (A/W) at a power (mW): "µA", or "mA" from 1 mA.
std::string photocurrentText(double responsivity, double powerMw);

// Peak irradiance per inch or per millimetre of sensor.
std::string peakIrradianceText(double peakMwPerMm, bool inches);

// 100 x part / whole as "%.2f %%" (detector windows) or with one decimal
// (readouts panel); 0 when nothing is emitted.
double shareOfPercent(double part, double whole);
std::string shareOfEmittedText(double powerMw, double emittedMw);
// A power with its share of the emitted power: "1.250 mW  (12.5 %)".
std::string powerShareText(double powerMw, double emittedMw);

// "Wavelength" with one value for a single line, else "Wavelengths" with
// the range.
struct LabelledText {
    const char* label = "";
    std::string text;
};
LabelledText wavelengthFigure(const DetectorReadout& readout);

// "%+.2f" of s1, s2 and s3; a component that rounds to zero reads "+0.00".
std::string stokesText(const DetectorReadout& readout);

// The linear dispersion between the first and last spectrum line with its
// reciprocal; empty when there are fewer than two lines or no dispersion.
std::string dispersionText(const DetectorReadout& readout, bool inches);

// The segment count, with "  (limit reached)" when the trace stopped there.
std::string segmentCountText(size_t segments, bool limitReached);

// An element coordinate in the Elements table, without its unit (the
// column header carries it), and the table's headers.
std::string coordinateText(double mm, bool inches);
const char* coordinateHeader(char axis, bool inches);
std::string angleText(double degrees);
