// The line tables of the lamp and sunlight spectra, each checked as one
// table: every line sits on its published wavelength (to the 0.1 nm the
// tables hold) with its strength and width, and every line shape is a
// Gaussian that ends at six widths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/element.h"
#include "optics/spectrum.h"

namespace {

Element lamp(SpectrumKind kind) {
    Element s;
    s.type = Source;
    s.specKind = kind;
    return s;
}

double tenth(double nm) { return std::round(10 * nm) / 10; }

constexpr double kFwhmPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)

// A line measured on a profile f (a dip depth or a peak height) near
// `centre`: where it peaks, how high, and its full width at half that.
struct Measured {
    double at = 0, height = 0, fwhm = 0;
};

template <class F>
Measured measureLine(F f, double centre, double sigma) {
    constexpr double step = 0.001;
    Measured m;
    m.height = -1e9;
    for (double l = centre - 2 * sigma; l <= centre + 2 * sigma; l += step) {
        if (f(l) > m.height) {
            m.height = f(l);
            m.at = l;
        }
    }
    double left = m.at, right = m.at;
    while (f(left) >= m.height / 2) left -= step;
    while (f(right) >= m.height / 2) right += step;
    m.fwhm = right - left - step;
    return m;
}

// Sunlight continuum: Planck's law at 5778 K, 1 at 500 nm, ramped down
// linearly from 400 nm to nothing at 295 nm.
double sunContinuum(double l) {
    auto planck = [](double x) { return std::pow(1000 / x, 5) / (std::exp(1.4388e7 / (x * 5778)) - 1); };
    const double uv = l >= 400 ? 1.0 : (l - 295) / 105;
    return planck(l) / planck(500) * uv;
}

}  // namespace

// The lines overlap (calcium H and K are four widths apart), so the depth
// below the continuum is compared with the sum of the listed lines.
TEST(SpectralLines, FraunhoferLinesOfSunlight) {
    struct Line {
        const char* name;
        double published;  // nm, in air
        double depth, sigma;
    };
    const Line lines[] = {
        {"K Ca II", 393.366, 0.8, 0.9},  {"H Ca II", 396.847, 0.8, 0.9},
        {"h H-delta", 410.175, 0.45, 0.4}, {"G band", 430.790, 0.6, 0.6},
        {"F H-beta", 486.134, 0.65, 0.4}, {"b2 Mg", 517.270, 0.55, 0.5},
        {"E2 Fe", 527.039, 0.4, 0.35},   {"D Na", 589.29, 0.6, 0.5},
        {"C H-alpha", 656.281, 0.65, 0.45}, {"B O2", 686.719, 0.6, 0.8},
        {"A O2", 759.370, 0.75, 1.2},
    };
    const Element sun = lamp(SpectrumSunlight);
    for (double l = 380; l <= 780; l += 0.01) {
        double expected = 0;
        for (const Line& line : lines) {
            const double z = (l - tenth(line.published)) / line.sigma;
            if (std::abs(z) < 6) expected += line.depth * std::exp(-0.5 * z * z);
        }
        ASSERT_NEAR(1 - spectralWeight(sun, l) / sunContinuum(l), expected, 1e-9) << l;
    }
}

TEST(SpectralLines, DeuteriumLampContinuumAndBalmerLines) {
    const Element d2 = lamp(SpectrumDeuterium);
    // The continuum, relative to its maximum near 215 nm, linear in between.
    struct Point {
        double wavelength, value;
    };
    const Point continuum[] = {
        {185, 0.5},  {200, 0.9},  {215, 1.0},  {250, 0.75}, {300, 0.42}, {350, 0.22}, {400, 0.12},
        {450, 0.07}, {500, 0.06}, {560, 0.07}, {600, 0.09}, {640, 0.07}, {700, 0.05}, {900, 0.03},
    };
    for (const Point& p : continuum)
        EXPECT_NEAR(spectralWeight(d2, p.wavelength), p.value, 1e-12) << p.wavelength;

    // Deuterium's Balmer lines, each on a straight stretch of the continuum.
    struct Line {
        const char* name;
        double published, height, sigma;
    };
    const Line lines[] = {
        {"D-alpha", 656.10, 2.5, 0.5}, {"D-beta", 485.99, 0.8, 0.5}, {"D-gamma", 433.93, 0.25, 0.5}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        const double c = tenth(line.published);
        const double a = spectralWeight(d2, c - 4), b = spectralWeight(d2, c + 4);
        auto excess = [&](double l) {
            return spectralWeight(d2, l) - (a + (b - a) * (l - (c - 4)) / 8);
        };
        const Measured m = measureLine(excess, c, line.sigma);
        EXPECT_NEAR(m.at, c, 0.0015);
        EXPECT_NEAR(m.height, line.height, 1e-6);
        EXPECT_NEAR(m.fwhm, kFwhmPerSigma * line.sigma, 0.01 * line.sigma);
    }
}

// The compact fluorescent lamp: mercury lines on the phosphors' bands. The
// bands overlap too much to be measured one by one, so the whole spectrum is
// compared with the sum of the listed Gaussians.
TEST(SpectralLines, FluorescentLampMercuryLinesAndPhosphorBands) {
    struct Term {
        double published;  // nm: a mercury line's, or the band's centre
        double sigma, weight;
    };
    const Term terms[] = {
        // Mercury.
        {404.656, 0.6, 0.25}, {435.833, 0.6, 1.0}, {546.074, 0.6, 0.9}, {576.960, 0.6, 0.2},
        {579.066, 0.6, 0.2},
        // Terbium (green) and europium (red) phosphor bands, and the blue band.
        {487.7, 2.0, 0.45}, {542.5, 2.0, 1.3}, {548.0, 1.5, 0.5}, {585.0, 2.5, 0.35},
        {592.0, 2.0, 0.3}, {599.0, 2.0, 0.35}, {611.6, 1.8, 2.0}, {620.0, 2.5, 0.45},
        {631.0, 1.5, 0.3}, {650.0, 2.0, 0.08}, {707.0, 2.5, 0.2}, {450.0, 25.0, 0.12},
    };
    const Element cfl = lamp(SpectrumFluorescent);
    for (double l = 280; l <= 800; l += 0.05) {
        double expected = 0.01;
        for (const Term& t : terms) {
            const double z = (l - tenth(t.published)) / t.sigma;
            if (std::abs(z) < 6) expected += t.weight * std::exp(-0.5 * z * z);
        }
        ASSERT_NEAR(spectralWeight(cfl, l), expected, 1e-12) << l;
    }
}

// Every line shape is cut at six widths, where it has fallen below 2e-8 of
// its height: still there at 5.9 widths, exactly nothing at 6.1.
TEST(SpectralLines, LineShapesEndAtSixWidths) {
    const Element d2 = lamp(SpectrumDeuterium);
    auto continuum = [](double l) { return 0.07 - 0.02 * (l - 640) / 60; };  // 640..700 nm
    for (const double side : {-1.0, 1.0}) {
        const double near = 656.1 + side * 5.9 * 0.5, beyond = 656.1 + side * 6.1 * 0.5;
        EXPECT_NEAR(spectralWeight(d2, near) - continuum(near), 2.5 * std::exp(-0.5 * 5.9 * 5.9),
                    1e-14);
        EXPECT_NEAR(spectralWeight(d2, beyond), continuum(beyond), 1e-14);
    }
}
