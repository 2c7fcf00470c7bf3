/*
 * Turns detector readings, lengths and powers into the strings shown to the user. Input is in
 * millimetres, milliwatts and nanometres, and inches appear only as the text is made. The
 * functions keep no state of their own and most return a new string. Signs of zero are corrected
 * in the finished text, because only after rounding is it known whether a number shows as zero.
 */
#include "ui/readout_texts.h"

#include <cmath>
#include <cstdio>

#include "model/units.h"
#include "ui/value_fields.h"

namespace {

constexpr const char* kMicro = "\xC2\xB5";

// A number that prints as zero loses its minus sign, or with `plus` shows a
// plus instead: readings near zero must not flicker between "-0.00" and
// "0.00" from one trace to the next.
void unsignZeros(std::string& text, bool plus) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-') continue;
        size_t end = i + 1;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
        const std::string number = text.substr(i + 1, end - i - 1);
        // Skips a minus without digits, such as the dash of a range, and numbers with any digit
        // other than 0: "-0.00" goes on, "-0.01" keeps its sign.
        if (number.empty() || number.find_first_not_of("0.") != std::string::npos) continue;
        // Replacing the sign keeps the length of the text; erasing it moves the first digit to
        // position i, which the loop may skip because it is no minus.
        if (plus) text[i] = '+';
        else text.erase(i, 1);
    }
}

}  // namespace

std::string readoutLength(double mm, bool inches, int decimalsIn, int decimalsMm) {
    std::string text = formatLengthDigits(mm, inches, decimalsIn, decimalsMm);
    unsignZeros(text, false);
    return text;
}

std::string sensorEndText(double mm, bool inches) {
    const std::string value = formatLengthDigits(mm, inches, 3, 1);
    // Positive values and zero get an explicit plus, so both ends of a sensor carry a sign.
    return value[0] == '-' ? value : "+" + value;
}

const char* positionCaption(bool mirrored, bool shared) {
    if (mirrored && shared) return "mirrored  -  shared scale";
    if (mirrored) return "position (mirrored)";
    if (shared) return "shared scale";
    return "position on sensor";
}

std::string photocurrentText(double responsivity, double powerMw) {
    // A/W times mW gives mA, and the factor 1000 makes it µA. 0.5 A/W at 0.2 mW is 100 µA; at 3 mW
    // it is 1500 µA, which prints as "1.500 mA".
    const double microAmps = responsivity * powerMw * 1000;
    char text[48];
    if (microAmps >= 1000) std::snprintf(text, sizeof text, "%.3f mA", microAmps / 1000);
    else std::snprintf(text, sizeof text, "%.3f %sA", microAmps, kMicro);
    return text;
}

std::string peakIrradianceText(double peakMwPerMm, bool inches) {
    // An inch is longer than a millimetre, so the figure grows: 0.1 mW per mm is 2.54 mW per inch.
    return inches ? formatPower(peakMwPerMm * kMmPerInch) + " / in" : formatPower(peakMwPerMm) + " / mm";
}

// A whole of zero, below zero or NaN gives 0 instead of a division; 2.5 of 10 gives 25.
double shareOfPercent(double part, double whole) { return whole > 0 ? 100 * part / whole : 0; }

std::string shareOfEmittedText(double powerMw, double emittedMw) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f %%", shareOfPercent(powerMw, emittedMw));
    return text;
}

std::string powerShareText(double powerMw, double emittedMw) {
    char text[64];
    std::snprintf(text, sizeof text, "%s  (%.1f %%)", formatPower(powerMw).c_str(),
                  shareOfPercent(powerMw, emittedMw));
    return text;
}

LabelledText wavelengthFigure(const DetectorReadout& r) {
    char text[48];
    // Below half a step of the one printed decimal the two ends count as one wavelength: 632.80
    // and 632.83 show as "632.8 nm".
    if (r.maxWavelength - r.minWavelength < 0.05) {
        std::snprintf(text, sizeof text, "%.1f nm", r.minWavelength);
        return {"Wavelength", text};
    }
    std::snprintf(text, sizeof text, "%.0f - %.0f nm", r.minWavelength, r.maxWavelength);
    return {"Wavelengths", text};
}

std::string stokesText(const DetectorReadout& r) {
    char text[48];
    std::snprintf(text, sizeof text, "%+.2f  %+.2f  %+.2f", r.s1, r.s2, r.s3);
    std::string out = text;
    // The format prints a sign on all three numbers, so a zero takes a plus: -0.004 prints as
    // "-0.00" and becomes "+0.00".
    unsignZeros(out, true);
    return out;
}

// Mean slope between the first and last spectrum line; lines in between are ignored. Lines at 500
// and 600 nm with mean positions of 2 and 12 mm give 0.1 mm/nm, or 10 nm/mm. The result is empty
// when no slope can be given.
std::string dispersionText(const DetectorReadout& r, bool inches) {
    if (r.spectrumLines.size() < 2) return {};
    const SpectrumLine& first = r.spectrumLines.front();
    const SpectrumLine& last = r.spectrumLines.back();
    const double dl = last.wavelength - first.wavelength;
    if (dl == 0) return {};
    const double d = std::fabs((last.meanPosition - first.meanPosition) / dl);
    // Written as a negated comparison so that NaN is rejected too. The lower limit also keeps the
    // reciprocal printed below from growing without bound.
    if (!(d > 1e-6) || !std::isfinite(d)) return {};
    char text[64];
    // The two figures convert in opposite directions: 0.1 mm/nm is 0.00394 in/nm, but 254 nm/in.
    if (inches) std::snprintf(text, sizeof text, "%.5f in/nm  (%.0f nm/in)", d / kMmPerInch, kMmPerInch / d);
    else std::snprintf(text, sizeof text, "%.4f mm/nm  (%.1f nm/mm)", d, 1 / d);
    return text;
}

std::string segmentCountText(size_t segments, bool limitReached) {
    char text[48];
    std::snprintf(text, sizeof text, "%zu%s", segments, limitReached ? "  (limit reached)" : "");
    return text;
}

std::string coordinateText(double mm, bool inches) {
    char text[48];
    if (inches) std::snprintf(text, sizeof text, "%.3f", mm / kMmPerInch);
    else std::snprintf(text, sizeof text, "%.1f", mm);
    return text;
}

const char* coordinateHeader(char axis, bool inches) {
    // Any axis other than 'X' gets the Y caption.
    if (axis == 'X') return inches ? "X (in)" : "X (mm)";
    return inches ? "Y (in)" : "Y (mm)";
}

std::string angleText(double degrees) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\xC2\xB0", degrees);
    return text;
}
