/*
 * Turns readouts into scales, column values, tick positions, colours and outlines without calling
 * the GUI library. Brightness scales take two steps: the largest values per mm and per nm are
 * gathered over the bench, then converted to the pixel width of one detector. Profile and spectrum
 * lists reach the screen through one mapping from columns to index ranges, which keeps the largest
 * value of each range. Nothing is stored between calls, and text widths come in through a
 * callback.
 */
#include "ui/detector_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/units.h"

namespace {

// Largest value of a list divided by a width; 0 for an empty list or a
// width that is not positive.
double largestPer(const std::vector<float>& values, double width) {
    if (values.empty() || !(width > 0)) return 0;
    const float top = *std::max_element(values.begin(), values.end());
    return top > 0 ? top / width : 0;
}

}  // namespace

ScaleMaxima sharedScaleMaxima(const Bench& bench, const std::map<int32_t, DetectorReadout>& readouts) {
    ScaleMaxima m;
    for (const Element& e : bench.elements) {
        if (e.type != Detector) continue;
        const auto found = readouts.find(e.id);
        if (found == readouts.end()) continue;
        const DetectorReadout& r = found->second;
        if (!r.profile.empty()) {
            // Dividing by the pixel width makes sensors comparable: on a 10 mm sensor with 1000
            // pixels, 0.002 mW in a 0.01 mm pixel is 0.2 mW/mm.
            const double w = e.size / double(r.profile.size());
            m.irradiance = std::max(m.irradiance, largestPer(r.profile, w));
            for (const auto* list : {&r.profileRed, &r.profileGreen, &r.profileBlue})
                m.colour = std::max(m.colour, largestPer(*list, w));
        }
        if (!r.spectrum.empty()) {
            const double b = (r.spectrumMax - r.spectrumMin) / double(r.spectrum.size());
            m.spectrum = std::max(m.spectrum, largestPer(r.spectrum, b));
        }
    }
    return m;
}

SensorScales sensorScales(const Element& detector, const DetectorReadout& r, const ScaleMaxima& shared,
                          bool sharedScale) {
    auto largest = [](const std::vector<float>& v) {
        return v.empty() ? 0.0 : double(*std::max_element(v.begin(), v.end()));
    };
    SensorScales s;
    s.profile = largest(r.profile);
    s.colour = std::max({largest(r.profileRed), largest(r.profileGreen), largest(r.profileBlue)});
    // A detector without light keeps its scale of 0, by which profilePlot knows it is dark.
    if (sharedScale && !r.profile.empty() && s.profile > 0) {
        const double w = detector.size / double(r.profile.size());
        // Converts the shared density back to this sensor's pixels: 0.2 mW/mm over 0.02 mm pixels
        // puts full height at 0.004 mW.
        s.profile = w * shared.irradiance;
        s.colour = w * shared.colour;
    }
    if (!r.spectrum.empty()) {
        const double bin = (r.spectrumMax - r.spectrumMin) / double(r.spectrum.size());
        if (bin > 0) s.spectrum = largest(r.spectrum) / bin;
        // Already per nm, so it needs no conversion to this detector's bins.
        if (sharedScale && shared.spectrum > 0) s.spectrum = shared.spectrum;
    }
    return s;
}

PixelRange columnRange(int32_t column, int32_t columns, int32_t count, bool mirrored) {
    // The products below are formed in 64 bits, since column times count can exceed 32.
    const int64_t j = mirrored ? int64_t(columns) - 1 - column : column;
    const int64_t n = columns, m = count;
    PixelRange r;
    r.lo = int32_t(std::min(j * m / n, m - 1));
    // With 10 pixels on 4 columns the ranges are 0-1, 2-4, 5-6 and 7-9, without gaps or overlaps.
    // With more columns than pixels hi would fall below lo, so it is raised to lo and neighbouring
    // columns repeat a pixel.
    r.hi = int32_t(std::max<int64_t>(r.lo, std::min((j + 1) * m / n, m) - 1));
    return r;
}

std::vector<float> columnMaxima(const std::vector<float>& values, int32_t columns, bool mirrored) {
    std::vector<float> out(size_t(std::max(columns, 0)), 0.0f);
    const int32_t count = int32_t(values.size());
    // columnRange needs a positive count, so an empty list has to leave here.
    if (count == 0) return out;
    for (int32_t c = 0; c < columns; ++c) {
        const PixelRange r = columnRange(c, columns, count, mirrored);
        out[size_t(c)] = *std::max_element(values.begin() + r.lo, values.begin() + r.hi + 1);
    }
    return out;
}

double wavelengthTickStep(double span) {
    if (span > 600) return 200;
    if (span > 300) return 100;
    if (span > 120) return 50;
    if (span > 50) return 20;
    if (span > 20) return 10;
    return 5;
}

WavelengthScale layoutWavelengthScale(double left, double right, float width,
                                      const std::function<float(const char*)>& textWidth, float gap) {
    WavelengthScale scale;
    if (!std::isfinite(left) || !std::isfinite(right) || !(right > left) || !(width > 0)) return scale;
    const double span = right - left;
    const double step = wavelengthTickStep(span);
    // Counting whole multiples keeps rounding errors from adding up. From 410 to 690 nm the step
    // is 50, so k runs from 9 to 13 and the ticks from 450 to 650.
    const double first = std::ceil(left / step), last = std::floor(right / step);
    // Minus infinity lets the first label pass the gap test wherever it starts.
    float previousEnd = -std::numeric_limits<float>::infinity();
    for (double k = first; k <= last; k += 1) {
        const double lambda = k * step;
        const float x = float((lambda - left) / span * width);
        scale.ticks.push_back(x);
        char text[32];
        const bool lastTick = lambda + step > right;
        std::snprintf(text, sizeof text, lastTick ? "%.0f nm" : "%.0f", lambda);
        const float w = textWidth(text);
        // A text wider than the whole scale starts at 0.
        const float labelX = std::max(0.0f, std::min(x - w / 2, width - w));
        if (labelX > previousEnd + gap) {
            scale.labels.push_back({labelX, text});
            previousEnd = labelX + w;
        }
    }
    return scale;
}

StripColour stripColour(float red, float green, float blue, double scale) {
    auto channel = [scale](float v) {
        if (!(scale > 0) || !(v > 0)) return 0.0f;
        // Half of the scale gives about 0.68 and a tenth about 0.28, so faint light stays visible.
        return float(std::pow(std::min(v / scale, 1.0), 0.55));
    };
    return {channel(red), channel(green), channel(blue)};
}

double spectrumBarHeight(double value, double scale, bool logScale) {
    if (!(value > 0) || !(scale > 0)) return 0;
    // Each decade takes a quarter of the height: a hundredth of the scale gives 0.5, and a
    // ten-thousandth or less gives 0.
    if (logScale) return std::max(0.0, 0.25 * std::log10(value / scale) + 1);
    return std::min(value / scale, 1.0);
}

std::array<ScreenOffset, kEllipsePoints> polarizationEllipse(double psiDeg, double chiDeg, float radius) {
    std::array<ScreenOffset, kEllipsePoints> points;
    const double psi = psiDeg * kDegToRad, chi = chiDeg * kDegToRad;
    const double cp = std::cos(psi), sp = std::sin(psi), cc = std::cos(chi), sc = std::sin(chi);
    for (int i = 0; i < kEllipsePoints; ++i) {
        const double t = 2 * kPi * i / kEllipsePoints;
        // A point of the upright ellipse, which is then turned by psi. chi = 0 flattens it to a
        // line, chi = 45 makes it a circle, and the sign of chi sets the direction in which the
        // points run.
        const double x = std::cos(t) * cc, y = std::sin(t) * sc;
        // Counter-clockwise on the bench is clockwise on a screen whose y points down.
        points[size_t(i)] = {float((x * cp - y * sp) * radius), float(-(x * sp + y * cp) * radius)};
    }
    return points;
}

WindowPlacement firstUsePlacement(int32_t ordinal, float canvasX, float canvasY, float canvasWidth, float uiScale) {
    const float s = uiScale;
    // A canvas 1000 wide at scale 1 gives 986 / 318, so 3 columns. The step of 318 leaves 8
    // between windows 310 wide.
    const int32_t columns = std::max(1, int32_t((canvasWidth - 14 * s) / (318 * s)));
    WindowPlacement p;
    p.width = 310 * s;
    p.height = 420 * s;
    p.x = canvasX + 14 * s + float(ordinal % columns) * 318 * s;
    // Window 4 of three columns goes to column 1, row 1. Rows are only 36 apart, far less than a
    // window's height, so later rows overlap earlier ones.
    p.y = canvasY + 14 * s + float(ordinal / columns) * 36 * s;
    return p;
}
