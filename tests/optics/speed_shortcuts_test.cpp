// The tracer's speed shortcuts against the plain computation they stand in
// for: the diagonal Jones product of mirrors and splitters, the sign bits
// that stand for the matrix of light that met only those, and the sunlight
// bins that evaluate each absorption line only near its centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "bench_fixture.h"
#include "optics/jones.h"
#include "optics/sources.h"
#include "optics/spectrum.h"
#include "optics/trace.h"

using namespace fixture;

namespace {

Jones normalised(const Jones& j, const Coherency& c) {
    return j * (1.0 / std::sqrt(transmittedShare(j, c)));
}

}  // namespace

// After a wave plate the ray's Jones matrix is full and complex, so every
// entry of the diagonal product is exercised: the hit must carry the plain
// product M * W, normalised to the light it lets through.
TEST(SpeedShortcuts, DiagonalJonesProductEqualsThePlainProduct) {
    struct Case {
        ElementType type;
        bool polarizing;
        bool reflected;  // the detector looks at the reflected branch
        Jones m;
    };
    const Jones rm{{1, 0}, {0, 0}, {0, 0}, {-1, 0}};
    const Jones rs{{1, 0}, {0, 0}, {0, 0}, {-1, 0}};  // met on the +u face: s = +1
    const Jones ps{{0, 0}, {0, 0}, {0, 0}, {-1, 0}};
    const Jones pp{{1, 0}, {0, 0}, {0, 0}, {0, 0}};
    const Case cases[] = {
        {Mirror, false, true, rm},       {BeamSplitter, false, true, rs},
        {BeamSplitter, false, false, Jones{}}, {BeamSplitter, true, true, ps},
        {BeamSplitter, true, false, pp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.polarizing ? " PBS" : "")
                                        << (c.reflected ? " reflected" : " transmitted"));
        Bench b;
        const int32_t src = add(b, linearProbe(100, 200, 0, 10, 532));
        Element plate = element(WavePlate, 150, 200, 0);
        plate.axisDeg = 30;
        plate.retardWaves = 0.3;
        plate.designWl = 532;
        add(b, plate);
        Element e = element(c.type, 200, 200, 135);
        e.polarizing = c.polarizing;
        add(b, e);
        const int32_t det =
            c.reflected ? add(b, detector(200, 300, -90)) : add(b, detector(300, 200, 180));
        const TraceResult r = trace(b);
        ASSERT_EQ(r.detectorHits.at(det).size(), 1u);

        const Coherency light = sourceCoherency(*findElement(b, src));
        const double delta = 2 * std::numbers::pi * 0.3;
        const Jones w = normalised(jonesRotated(30, 1, std::polar(1.0, delta)), light);
        const Jones expected = normalised(c.m * w, light);
        const Jones& got = r.detectorHits.at(det)[0].jones;
        for (const auto& [g, x] : {std::pair{got.m00, expected.m00}, {got.m01, expected.m01},
                                   {got.m10, expected.m10}, {got.m11, expected.m11}}) {
            EXPECT_NEAR(g.real(), x.real(), 1e-12);
            EXPECT_NEAR(g.imag(), x.imag(), 1e-12);
        }
    }
}

// Every matrix diag(+-1, +-1) with zeros of either sign, times each sign
// diagonal: the sign bits must give the product's numbers bit for bit
// (signs of zeros included, which show in the detector hits), and such a
// matrix must let through exactly all of light whose cxx + cyy is 1.
TEST(SpeedShortcuts, PlainJonesSignsFollowTheProductToTheBit) {
    const double signs[][2] = {{1, -1}, {-1, 1}, {1, 1}, {-1, -1}};
    Coherency unpolarized, circular, vertical;
    circular.cxy = Complex(0, -0.5);
    vertical.cxx = 0;
    vertical.cyy = 1;
    for (unsigned bits = 0; bits < 256; ++bits) {
        SCOPED_TRACE(testing::Message() << "signs " << bits);
        const Jones j = signedJones(static_cast<uint8_t>(bits));
        ASSERT_TRUE(isSignDiagonal(j));
        EXPECT_EQ(jonesSigns(j), bits);
        for (const Coherency& c : {unpolarized, circular, vertical})
            EXPECT_EQ(transmittedShare(j, c), 1.0);
        for (const auto& s : signs) {
            const Jones expected = diagonalTimes(Complex(s[0], 0), Complex(s[1], 0), j);
            const Jones got =
                signedJones(signDiagonalTimes(s[0], s[1], static_cast<uint8_t>(bits)));
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << s[0] << ", " << s[1];
        }
    }
}

// Each bin's weight is the mean of the spectrum at n = max(8, ceil(w / 0.1))
// evenly spaced samples times the bin width; the sunlight shortcut skips the
// lines far from a sample, which must change no sum by a bit.
TEST(SpeedShortcuts, SunlightBinsEqualThePlainSumOverEverySample) {
    struct Case {
        double lo, hi;
        int32_t samples;
    };
    // The whole visible band, narrow bins on the calcium H and K lines, and
    // bins whose edges fall inside the sodium line.
    const Case cases[] = {{380, 780, 41}, {390, 400, 5}, {588.9, 589.7, 2}, {300, 2000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " nm, " << c.samples);
        Element sun = element(Source, 0, 0, 0);
        sun.specKind = SpectrumSunlight;
        sun.bbMin = c.lo;
        sun.bbMax = c.hi;
        sun.bbSamples = c.samples;
        const SpectrumBins bins = sampleSpectrum(sun);
        ASSERT_GE(bins.binLow.size(), 2u);
        std::vector<double> raw;
        double total = 0;
        for (size_t i = 0; i < bins.binLow.size(); ++i) {
            const double low = bins.binLow[i], w = bins.binHigh[i] - low;
            const int n = std::max(8, static_cast<int>(std::ceil(w / 0.1)));
            double sum = 0;
            for (int j = 0; j < n; ++j) sum += spectralWeight(sun, low + (j + 0.5) * w / n);
            raw.push_back(sum / n * w);
            total += raw.back();
        }
        EXPECT_DOUBLE_EQ(bins.rawTotal, total);
        for (size_t i = 0; i < raw.size(); ++i)
            EXPECT_DOUBLE_EQ(bins.binWeight[i], std::max(raw[i] / total, 1e-7)) << i;
    }
}
