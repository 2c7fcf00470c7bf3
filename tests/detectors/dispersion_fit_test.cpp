// When a detector counts as a spectrometer: the spectrum lines must lie on a
// straight line of position against wavelength (r^2 above 0.9) spread over
// more than three pixels; then the fit gives the wavelength at each end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "detectors/readout_figures.h"

namespace {

// Three equal lines at 549, 550 and 551 nm at positions -a, d and a (mm):
// slope a mm/nm, spread 2a, and r^2 = a^2 / (a^2 + d^2 / 3).
std::vector<SpectrumLine> threeLines(double a, double d, double power = 1) {
    return {{549, power, -a}, {550, power, d}, {551, power, a}};
}

double offsetForR2(double a, double r2) { return a * std::sqrt(3 * (1 / r2 - 1)); }

}  // namespace

TEST(DispersionFit, ValidOnlyForAGoodFitSpreadOverThreePixels) {
    constexpr double size = 10, w = 0.1;  // 100 pixels
    struct Case {
        const char* what;
        std::vector<SpectrumLine> lines;
        bool valid;
    };
    const Case cases[] = {
        {"r2 0.91", threeLines(1, offsetForR2(1, 0.91)), true},
        {"r2 0.89", threeLines(1, offsetForR2(1, 0.89)), false},
        {"spread 3.1 pixels", threeLines(0.155, 0), true},
        {"spread 2.9 pixels", threeLines(0.145, 0), false},
        {"one line", {{550, 1, 0.5}}, false},
        {"undispersed", threeLines(0, 0), false},
        {"no power", threeLines(1, 0, 0), false},
    };
    for (const Case& c : cases) {
        const DispersionFit fit = fitDispersion(c.lines, size, w);
        EXPECT_EQ(fit.valid, c.valid) << c.what;
    }
}

TEST(DispersionFit, EndsOfTheFaceReadTheirWavelengths) {
    // 1 mm per nm about 550 nm on a 10 mm face: 545 nm at -5 mm, 555 at +5.
    struct Case {
        double slope;
        bool reversed;
        double start, end;
    };
    for (const Case c : {Case{1, false, 545, 555}, Case{-1, true, 555, 545}}) {
        const DispersionFit fit = fitDispersion(threeLines(c.slope, 0), 10, 0.1);
        ASSERT_TRUE(fit.valid) << c.slope;
        EXPECT_EQ(fit.reversed, c.reversed);
        EXPECT_NEAR(fit.wavelengthAtStart, c.start, 1e-9);
        EXPECT_NEAR(fit.wavelengthAtEnd, c.end, 1e-9);
    }
}
