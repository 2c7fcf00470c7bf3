// The spectrum histogram of broadband light resolves narrow features: the
// band between two traced samples is painted in sub-steps fine enough that
// every 0.43 nm bin holds the source's power over it, Fraunhofer lines
// included.
#include <gtest/gtest.h>

#include "detectors/detector_fixture.h"

#include <cmath>

#include "detectors/readout.h"
#include "optics/spectrum.h"

TEST(SpectrumResolution, SunlightHistogramFollowsTheSpectrumBinByBin) {
    Element sun;
    sun.id = 1;
    sun.type = Source;
    sun.srcKind = SourceCollimated;
    sun.specKind = SpectrumSunlight;
    sun.bbMin = 420;
    sun.bbMax = 680;
    sun.bbSamples = 7;
    Bench bench;
    bench.elements.push_back(sun);
    const SpectrumBins bins = sampleSpectrum(sun, bench);
    const DetectorReadout r =
        computeDetectorReadout(testDetector(10, 64), dispersedRay(bench, 0, {}), bench, true);
    ASSERT_EQ(r.spectrum.size(), static_cast<size_t>(kSpectrumBins));
    const double width = (r.spectrumMax - r.spectrumMin) / kSpectrumBins;
    for (int32_t i = 0; i < kSpectrumBins; ++i) {
        const double from = r.spectrumMin + i * width;
        double expected = 0;
        constexpr int steps = 200;
        for (int j = 0; j < steps; ++j)
            expected += spectralWeight(sun, from + (j + 0.5) * width / steps) * width / steps;
        expected /= bins.rawTotal;
        // At the sodium line's centre a bin holds less than half of its neighbours' power.
        ASSERT_NEAR(r.spectrum[i], expected, 0.025 * expected) << from << " nm";
    }
}
