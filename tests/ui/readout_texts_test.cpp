// The texts of the detector windows and the readouts panel, in both units.
#include "ui/readout_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row calls its formatter while the table is built, so the loop at the end only compares
// finished strings. The readouts set up first carry just the fields their formatter needs.
TEST(ReadoutTexts, FiguresWithTheirUnits) {
    struct Case {
        std::string got, want;
    };
    // The outer lines lie 200 nm and 10 mm apart: 10 / 200 is 0.05 mm/nm and its inverse 20 nm/mm.
    // In inches the first figure is divided by 25.4 (0.00197) and the second multiplied by it
    // (508).
    DetectorReadout spectrometer;
    spectrometer.spectrumLines = {{450, 1, -5.0}, {550, 1, 0.0}, {650, 1, 5.0}};  // 0.05 mm/nm
    // Swapping the end positions turns the slope negative; the text must stay the same, since
    // dispersion is shown without a sign.
    DetectorReadout reversed = spectrometer;
    std::swap(reversed.spectrumLines.front().meanPosition, reversed.spectrumLines.back().meanPosition);
    DetectorReadout oneLine;
    oneLine.spectrumLines = {{633, 1, 0}};
    // At two decimals -0.004 rounds to zero and must read +0.00, not -0.00, while -0.999 rounds to
    // a full -1.00.
    DetectorReadout stokes;
    stokes.s1 = 1;
    stokes.s2 = -0.004;
    stokes.s3 = 0.126;
    DetectorReadout left = stokes;
    left.s1 = -0.5;
    left.s3 = -0.999;
    // Limits 0.04 nm apart read as a single wavelength with one decimal; the lamp's wide range is
    // rounded to whole nanometres and takes the plural label.
    DetectorReadout laser;
    laser.minWavelength = 632.8;
    laser.maxWavelength = 632.84;
    DetectorReadout lamp;
    lamp.minWavelength = 419.6;
    lamp.maxWavelength = 680.4;

    // The two digit counts are decimals for inches, then for millimetres. Zero denominators
    // (nothing emitted) must give 0 %, not a NaN.
    const Case cases[] = {
        {readoutLength(-0.00001, true, 4, 3), "0.0000 in"},
        {readoutLength(-0.0004, false, 4, 3), "0.000 mm"},
        {readoutLength(-0.0006, false, 4, 3), "-0.001 mm"},
        {readoutLength(-12.7, true, 4, 3), "-0.5000 in"},
        {sensorEndText(-10, false), "-10.0 mm"},
        {sensorEndText(10, false), "+10.0 mm"},
        {sensorEndText(12.7, true), "+0.500 in"},
        {sensorEndText(0, true), "+0.000 in"},
        {positionCaption(false, false), "position on sensor"},
        {positionCaption(true, false), "position (mirrored)"},
        {positionCaption(false, true), "shared scale"},
        {positionCaption(true, true), "mirrored  -  shared scale"},
        {photocurrentText(0.45, 1.0), "450.000 \xC2\xB5" "A"},
        {photocurrentText(0.5, 2.0), "1.000 mA"},  // 1000 µA switches to mA
        {photocurrentText(0.45, 0.0), "0.000 \xC2\xB5" "A"},
        {peakIrradianceText(2.0, false), "2.000 mW / mm"},
        {peakIrradianceText(2.0, true), "50.800 mW / in"},
        {shareOfEmittedText(1, 3), "33.33 %"},
        {shareOfEmittedText(1, 0), "0.00 %"},
        {powerShareText(1.25, 10), "1.250 mW  (12.5 %)"},
        {powerShareText(0, 0), "0 mW  (0.0 %)"},
        {dispersionText(spectrometer, false), "0.0500 mm/nm  (20.0 nm/mm)"},
        {dispersionText(spectrometer, true), "0.00197 in/nm  (508 nm/in)"},
        {dispersionText(reversed, false), "0.0500 mm/nm  (20.0 nm/mm)"},
        {dispersionText(oneLine, false), ""},
        {stokesText(stokes), "+1.00  +0.00  +0.13"},
        {stokesText(left), "-0.50  +0.00  -1.00"},
        {wavelengthFigure(laser).text, "632.8 nm"},
        {wavelengthFigure(laser).label, "Wavelength"},
        {wavelengthFigure(lamp).text, "420 - 680 nm"},
        {wavelengthFigure(lamp).label, "Wavelengths"},
        {segmentCountText(1234, false), "1234"},
        {segmentCountText(400000, true), "400000  (limit reached)"},
        {coordinateText(25.4, true), "1.000"},
        {coordinateText(25.4, false), "25.4"},
        {coordinateHeader('X', true), "X (in)"},
        {coordinateHeader('Y', false), "Y (mm)"},
        {angleText(-12.345), "-12.3\xC2\xB0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// With no movement the inverse figure, nm per mm, would be a division by zero, so the text is left
// empty.
TEST(ReadoutTexts, DispersionNeedsMovementAcrossTheSensor) {
    DetectorReadout still;
    still.spectrumLines = {{450, 1, 2.0}, {650, 1, 2.0}};  // all colours at one spot
    EXPECT_EQ(dispersionText(still, false), "");
}

}  // namespace
