/*
 * Checks the wavelength model from the bottom up: refractive index and display colour at one
 * wavelength, then the relative spectrum of the lamp kinds, then the division of a band into bins
 * weighted by that spectrum. The helpers fill elements directly without normalizing them, so
 * extreme settings reach the functions as written. Bin layout is mostly tested on a flat spectrum,
 * where a weight is simply a bin's share of the band width. Fresh sampling is first checked
 * against worked numbers and a direct integral, and then serves as the reference for the source
 * wavelengths and the cache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "model/element.h"
#include "optics/spectrum.h"

namespace {

// Builds a source for any spectrum kind, not only broadband ones; kinds that have no band simply
// ignore the last three values. Kind 2 is the flat spectrum used for the bin layout tests.
Element broadband(int specKind, double lo, double hi, int samples) {
    Element s;
    s.type = Source;
    s.specKind = specKind;
    s.bbMin = lo;
    s.bbMax = hi;
    s.bbSamples = samples;
    return s;
}

// Replaces the default band list, so the given band edges are the only ones this element can
// contribute as break points.
Element dichroic(std::vector<std::pair<double, double>> bands) {
    Element d;
    d.type = Dichroic;
    d.bands = std::move(bands);
    return d;
}

// Used to check normalization: bin weights add up to 1 unless a floor weight has been applied.
double sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

}  // namespace

TEST(Dispersion, FitsIndexAndAbbeNumber) {
    const double nd = 1.5168, vd = 64.17;
    EXPECT_NEAR(refractiveIndex(nd, vd, 587.56), nd, 1e-12);
    // The Abbe number is defined by this difference between the blue and red reference lines: (nd
    // - 1) / vd = 0.5168 / 64.17, about 0.00805. Together with the index at 587.56 nm it fixes a
    // two-parameter dispersion curve.
    EXPECT_NEAR(refractiveIndex(nd, vd, 486.13) - refractiveIndex(nd, vd, 656.27), (nd - 1) / vd, 1e-12);
    EXPECT_GT(refractiveIndex(nd, vd, 400), refractiveIndex(nd, vd, 800));
}

TEST(Dispersion, ShortWavelengthAndLowAbbeNumberAreBounded) {
    // Wavelengths below 150 nm, even negative ones, give the index at 150 nm, and an Abbe number
    // below 1 counts as 1. Without the second limit, vd = 0 would divide by zero.
    EXPECT_DOUBLE_EQ(refractiveIndex(1.5168, 64.17, 100), refractiveIndex(1.5168, 64.17, 150));
    EXPECT_DOUBLE_EQ(refractiveIndex(1.5168, 64.17, -5), refractiveIndex(1.5168, 64.17, 150));
    EXPECT_DOUBLE_EQ(refractiveIndex(1.6, 0.2, 450), refractiveIndex(1.6, 1.0, 450));
    EXPECT_TRUE(std::isfinite(refractiveIndex(1.6, 0, 450)));
}

TEST(WavelengthColour, HueAndIntensityByRange) {
    struct Case {
        double wl;
        float r, g, b;
    };
    // The values are hue times intensity. Intensity climbs from 0.45 at 380 nm to 1 at 420 nm and
    // falls back to 0.45 between 700 and 780 nm. At 410 nm it is 0.45 + 0.55 * 30 / 40 = 0.8625,
    // and the red hue is (440 - 410) / 60 = 0.5. At 740 nm it is 0.45 + 0.55 * 40 / 80 = 0.725.
    const Case cases[] = {
        {300, 0.55f, 0.25f, 0.85f},                // ultraviolet tint at full intensity
        {380, 0.45f, 0.0f, 0.45f},                 // violet at the lowest intensity
        {410, 0.5f * 0.8625f, 0.0f, 0.8625f},      // intensity still ramping up
        {460, 0.0f, 0.4f, 1.0f},
        {500, 0.0f, 1.0f, 0.5f},
        {550, 40.0f / 70.0f, 1.0f, 0.0f},
        {612.5, 1.0f, 0.5f, 0.0f},
        {740, 0.725f, 0.0f, 0.0f},                 // red fading out
        {780, 0.45f, 0.0f, 0.0f},                  // last visible wavelength
        {780.01, 0.75f, 0.2f, 0.2f},               // infrared tint
        {1000, 0.75f, 0.2f, 0.2f},
    };
    for (const Case& c : cases) {
        const Rgb rgb = wavelengthColor(c.wl);
        EXPECT_NEAR(rgb.r, c.r, 1e-6) << c.wl;
        EXPECT_NEAR(rgb.g, c.g, 1e-6) << c.wl;
        EXPECT_NEAR(rgb.b, c.b, 1e-6) << c.wl;
    }
}

TEST(WavelengthColour, NotANumberGivesAValidColour) {
    const Rgb rgb = wavelengthColor(std::nan(""));
    for (float c : {rgb.r, rgb.g, rgb.b}) {
        // Comparisons with NaN are false, so the input matches no wavelength range and a NaN
        // channel would fail here. Which colour comes out is left open; only the range is fixed.
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 1.0f);
    }
}

TEST(SpectralWeight, SunlightContinuumLinesAndUltravioletCut) {
    const Element sun = broadband(3, 420, 680, 7);
    EXPECT_NEAR(spectralWeight(sun, 500), 1.0, 1e-12);
    // Continuum at the sodium line, straight from Planck's law at 5778 K.
    auto planck = [](double l) { return std::pow(1000 / l, 5) / (std::exp(1.4388e7 / (l * 5778)) - 1); };
    // The sodium dip has a depth of 0.6, which leaves 0.4 of the continuum. The ultraviolet ramp
    // runs from 295 to 400 nm, so 347.5 nm is its midpoint and gives the factor 0.5. Dividing by
    // planck(500) sets the scale to 1 at 500 nm and cancels the constant factor in the lambda.
    EXPECT_NEAR(spectralWeight(sun, 589.3), 0.4 * planck(589.3) / planck(500), 1e-9);
    EXPECT_NEAR(spectralWeight(sun, 347.5), 0.5 * planck(347.5) / planck(500), 1e-9);
    for (double wl : {100.0, 250.0, 295.0}) EXPECT_EQ(spectralWeight(sun, wl), 0.0) << wl;
    // Deep line centres never push the weight below zero.
    for (double wl = 380; wl < 800; wl += 0.05) ASSERT_GE(spectralWeight(sun, wl), 0.0) << wl;
}

TEST(SpectralWeight, TungstenIsOneAt700nmForEveryTemperature) {
    for (double t : {1000.0, 2856.0, 6500.0, 12000.0}) {
        Element lamp = broadband(4, 420, 680, 7);
        lamp.colorTemp = t;
        EXPECT_NEAR(spectralWeight(lamp, 700), 1.0, 1e-12) << t;
    }
    Element cold = broadband(4, 420, 680, 7);
    cold.colorTemp = 1000;
    // Hotter lamps are bluer; the capped exponent keeps far ultraviolet finite.
    Element hot = cold;
    hot.colorTemp = 6000;
    // Both lamps are scaled to 1 at 700 nm, so comparing them at 450 nm compares colour and not
    // brightness.
    EXPECT_LT(spectralWeight(cold, 450), spectralWeight(hot, 450));
    // At 5 nm and 1000 K the Planck exponent is 1.4388e7 / 5000, about 2878, far beyond the 709 or
    // so that a double exponential can hold. Uncapped, the denominator would be infinite and the
    // weight exactly zero, which the second check rules out.
    const double tiny = spectralWeight(cold, 5);
    EXPECT_TRUE(std::isfinite(tiny));
    EXPECT_GT(tiny, 0.0);
}

TEST(SpectralWeight, DeuteriumContinuumAndLines) {
    const Element d2 = broadband(5, 180, 900, 7);
    EXPECT_DOUBLE_EQ(spectralWeight(d2, 185), 0.5);
    // Outside the table the end values are held: 0.5 below 185 nm and 0.03 above 900 nm. Between
    // points the continuum is linear, so 207.5 nm, halfway from 0.9 at 200 to 1.0 at 215, gives
    // 0.95.
    EXPECT_DOUBLE_EQ(spectralWeight(d2, 120), 0.5);
    EXPECT_DOUBLE_EQ(spectralWeight(d2, 215), 1.0);
    EXPECT_NEAR(spectralWeight(d2, 207.5), 0.95, 1e-12);  // between table points
    EXPECT_DOUBLE_EQ(spectralWeight(d2, 950), 0.03);
    EXPECT_NEAR(spectralWeight(d2, 656.1), 2.5 + 0.07 - 0.02 * 16.1 / 60, 1e-9);  // line on the continuum
}

TEST(SpectralWeight, FluorescentAndFlatKinds) {
    const Element cfl = broadband(6, 400, 700, 7);
    EXPECT_NEAR(spectralWeight(cfl, 300), 0.01, 1e-12);  // every term beyond six widths
    // The peak at 611.6 nm has height 2.0 by itself; the constant background of 0.01 and the
    // neighbouring bands lift the sum above it.
    EXPECT_GT(spectralWeight(cfl, 611.6), 2.0);
    for (int kind : {0, 1, 2, 9}) {
        EXPECT_EQ(spectralWeight(broadband(kind, 420, 680, 7), 333), 1.0) << kind;
    }
}

TEST(SampleSpectrum, FlatBandWithoutBenchIsEven) {
    const SpectrumBins bins = sampleSpectrum(broadband(2, 400, 700, 7));
    ASSERT_EQ(bins.binWeight.size(), 7u);
    ASSERT_EQ(bins.binLow.size(), 7u);
    ASSERT_EQ(bins.binHigh.size(), 7u);
    ASSERT_EQ(bins.binCentre.size(), 7u);
    ASSERT_EQ(bins.edgeFollows.size(), 7u);
    EXPECT_DOUBLE_EQ(bins.binLow.front(), 400);
    EXPECT_DOUBLE_EQ(bins.binHigh.back(), 700);
    // rawTotal is the integral before normalization: a spectrum of 1 over 300 nm. The last bin
    // must not be flagged either, because the end of the band is not a break point.
    EXPECT_NEAR(bins.rawTotal, 300, 1e-9);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(bins.binHigh[i] - bins.binLow[i], 300.0 / 7, 1e-9);
        EXPECT_DOUBLE_EQ(bins.binCentre[i], (bins.binLow[i] + bins.binHigh[i]) / 2);
        EXPECT_NEAR(bins.binWeight[i], 1.0 / 7, 1e-12);
        EXPECT_FALSE(bins.edgeFollows[i]);
    }
}

TEST(SampleSpectrum, DichroicBandEdgesSplitTheBand) {
    Bench bench;
    bench.elements.push_back(dichroic({{400, 520}}));
    // The edge at 520 splits the band into 100 and 160 nm. Their shares of 7 bins are 2.69 and
    // 4.31, rounded to 3 and 4, so bin widths differ between segments: 33.3 and 40 nm. The edge at
    // 400 lies outside the band and has no effect.
    const SpectrumBins bins = sampleSpectrum(broadband(2, 420, 680, 7), bench);
    ASSERT_EQ(bins.binLow.size(), 7u);  // 3 bins below 520 nm, 4 above
    EXPECT_NEAR(bins.binHigh[2], 520, 1e-12);
    EXPECT_NEAR(bins.binLow[3], 520, 1e-12);
    EXPECT_NEAR(bins.binHigh[0] - bins.binLow[0], 100.0 / 3, 1e-9);
    EXPECT_NEAR(bins.binHigh[6] - bins.binLow[6], 40, 1e-9);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(bins.edgeFollows[i], i == 2) << i;
    EXPECT_NEAR(bins.binWeight[0], (100.0 / 3) / 260, 1e-12);
    EXPECT_NEAR(sum(bins.binWeight), 1, 1e-12);
}

TEST(SampleSpectrum, BreakPointSelection) {
    struct Case {
        const char* what;
        std::vector<Element> elements;
        std::vector<double> expectedEdges;  // interior bin edges that follow a break point
    };
    Element mirror;  // carries the default band list, but is no dichroic
    mirror.type = Mirror;
    // A band edge counts only if it lies strictly more than 0.5 nm inside both ends of the source
    // band. Edges closer together than about half a nanometre collapse into the lower one, even
    // when they come from different dichroics: 500 and 500.4 leave 500.
    const std::vector<Case> cases = {
        {"edge at lo + 0.5 is not a break point", {dichroic({{420.5, 900}})}, {}},
        {"edge just inside lo + 0.5", {dichroic({{420.6, 900}})}, {420.6}},
        {"edge at hi - 0.5 is not a break point", {dichroic({{300, 679.5}})}, {}},
        {"edges 0.4 nm apart merge", {dichroic({{500, 900}}), dichroic({{300, 500.4}})}, {500}},
        {"edges 0.6 nm apart stay", {dichroic({{500, 500.6}})}, {500, 500.6}},
        {"every band of every dichroic", {dichroic({{450, 470}, {600, 650}}), dichroic({{550, 900}})},
         {450, 470, 550, 600, 650}},
        {"other elements' bands are ignored", {mirror}, {}},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.elements = c.elements;
        const SpectrumBins bins = sampleSpectrum(broadband(2, 420, 680, 7), bench);
        std::vector<double> edges;
        for (size_t i = 0; i < bins.binHigh.size(); ++i) {
            // The flag belongs to the bin below the break, so the break itself is that bin's upper
            // edge.
            if (bins.edgeFollows[i]) edges.push_back(bins.binHigh[i]);
        }
        ASSERT_EQ(edges.size(), c.expectedEdges.size()) << c.what;
        for (size_t i = 0; i < edges.size(); ++i) EXPECT_NEAR(edges[i], c.expectedEdges[i], 1e-12) << c.what;
        EXPECT_NEAR(bins.binLow.front(), 420, 1e-12) << c.what;
        EXPECT_NEAR(bins.binHigh.back(), 680, 1e-12) << c.what;
        // The bins must join without gaps or overlaps, whatever the breaks, or part of the band
        // would be lost or counted twice.
        for (size_t i = 1; i < bins.binLow.size(); ++i) EXPECT_NEAR(bins.binLow[i], bins.binHigh[i - 1], 1e-9) << c.what;
    }
}

TEST(SampleSpectrum, BinCountsPerSegment) {
    struct Case {
        double lo, hi, breakAt;
        int samples;
        size_t bins;
    };
    // A segment gets samples * width / band width bins, rounded, with a minimum of one, so the
    // total may exceed the request. In the first case both halves round 1.5 up to 2. In the
    // second, 2 * 1 / 300 is raised to 1 and 2 * 299 / 300 rounds to 2. In the third, the break
    // lies outside the band and one segment takes the two bins.
    const Case cases[] = {
        {400, 500, 450, 3, 4},  // 1.5 bins per half rounds away from zero
        {400, 700, 401, 2, 3},  // a tiny segment still gets one bin
        {400, 700, 2000, 1, 2},  // fewer than two samples counts as two
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.elements.push_back(dichroic({{c.breakAt, 2000}}));
        const SpectrumBins bins = sampleSpectrum(broadband(2, c.lo, c.hi, c.samples), bench);
        EXPECT_EQ(bins.binLow.size(), c.bins) << c.lo << ".." << c.hi << " break " << c.breakAt;
    }
}

TEST(SampleSpectrum, WeightsIntegrateTheSpectrum) {
    // Narrow mercury lines must be resolved, not missed between samples.
    const Element cfl = broadband(6, 520, 560, 2);
    // Two bins of 20 nm hold lines with a sigma of only 0.6 nm, so a bin's weight must come from
    // many samples inside it. The reference is a midpoint sum with steps of 0.001 nm.
    const SpectrumBins bins = sampleSpectrum(cfl);
    double integral = 0;
    const double step = 0.001;
    for (double wl = 520 + step / 2; wl < 560; wl += step) integral += spectralWeight(cfl, wl) * step;
    EXPECT_NEAR(bins.rawTotal, integral, 1e-4 * integral);
    EXPECT_NEAR(sum(bins.binWeight), 1, 1e-12);
}

TEST(SampleSpectrum, ZeroSpectrumBinsKeepAFloorWeight) {
    const SpectrumBins dark = sampleSpectrum(broadband(3, 200, 400, 4));  // sunlight, 200..250 nm is zero
    ASSERT_EQ(dark.binWeight.size(), 4u);
    EXPECT_DOUBLE_EQ(dark.binWeight[0], 1e-7);
    EXPECT_GT(dark.binWeight[3], dark.binWeight[2]);
    // The floor is applied after normalization and the weights are not rescaled, so the total ends
    // slightly above 1.
    EXPECT_GT(sum(dark.binWeight), 1.0);

    const SpectrumBins none = sampleSpectrum(broadband(3, 180, 290, 5));  // no sunlight at all
    EXPECT_EQ(none.rawTotal, 0.0);
    ASSERT_EQ(none.binWeight.size(), 5u);
    // With a zero integral there is nothing to divide by, so the weights fall back to equal
    // shares, 1 / 5 here.
    for (double w : none.binWeight) EXPECT_DOUBLE_EQ(w, 0.2);
}

TEST(SampleSpectrum, UnnormalizedBandStaysBounded) {
    Element wild = broadband(2, 900, 100, 1 << 30);  // reversed band, absurd sample count
    const SpectrumBins bins = sampleSpectrum(wild);
    ASSERT_FALSE(bins.binLow.empty());
    // The cap on the sample count bounds memory and time for a bench that was not normalized. The
    // reversed limits must still give a band that rises from its first edge to its last.
    EXPECT_LE(bins.binLow.size(), 41u);
    EXPECT_LT(bins.binLow.front(), bins.binHigh.back());
    EXPECT_NEAR(sum(bins.binWeight), 1, 1e-9);
}

TEST(SourceWavelengths, ByKind) {
    std::vector<double> wl{1, 2, 3, 4}, w{5};  // stale contents must go
    Element laser;
    laser.type = Source;
    laser.wavelength = 632.8;
    sourceWavelengths(laser, wl, w);
    EXPECT_EQ(wl, std::vector<double>{632.8});
    EXPECT_EQ(w, std::vector<double>{1.0});

    Element lines = laser;
    lines.specKind = 1;
    lines.lines = {656.3, 486.1, 434.0};
    sourceWavelengths(lines, wl, w);
    EXPECT_EQ(wl, lines.lines);  // stored order kept
    ASSERT_EQ(w.size(), 3u);
    for (double x : w) EXPECT_DOUBLE_EQ(x, 1.0 / 3);

    // An empty line list falls back to the single wavelength, which this element still has from
    // the laser it was copied from. The source therefore does not end up without any wavelength.
    lines.lines.clear();
    sourceWavelengths(lines, wl, w);
    EXPECT_EQ(wl, std::vector<double>{632.8});
    EXPECT_EQ(w, std::vector<double>{1.0});

    const Element sun = broadband(3, 400, 700, 9);
    sourceWavelengths(sun, wl, w);
    const SpectrumBins bins = sampleSpectrum(sun);
    EXPECT_EQ(wl, bins.binCentre);
    EXPECT_EQ(w, bins.binWeight);
}

TEST(SampleSpectrum, CacheGivesTheFreshBinsThroughEveryChange) {
    // Each step changes one thing the bins depend on (or nothing); the
    // cached bins must equal a fresh sampling bit for bit every time.
    Bench bench;
    bench.elements.push_back(dichroic({{400, 520}}));
    Element source = broadband(3, 420, 680, 7);
    // The steps build on one another, since they change the same source and bench while one cache
    // lives through the loop. The first call fills the cache and the final step repeats the
    // previous settings. The colour temperature changes while the kind is 4, the tungsten spectrum
    // that depends on it.
    const std::function<void()> steps[] = {
        [] {},
        [&] { source.bbMin = 430; },
        [&] { source.bbMax = 650; },
        [&] { source.bbSamples = 12; },
        [&] { bench.elements[0].bands = {{450, 600}}; },
        [&] { source.specKind = 4; },
        [&] { source.colorTemp = 3500; },
        [&] { source.specKind = 6; },
        [&] { bench.elements.clear(); },
        [&] { source.specKind = 3; },
        [] {},
    };
    SpectrumCache cache;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        const SpectrumBins fresh = sampleSpectrum(source, bench);
        const SpectrumBins cached = sampleSpectrum(source, bench, cache);
        // This must stop the test on a mismatch, because memcmp below reads as many bytes from the
        // cached weights as the fresh ones occupy.
        ASSERT_EQ(cached.binWeight.size(), fresh.binWeight.size());
        EXPECT_EQ(0, std::memcmp(cached.binWeight.data(), fresh.binWeight.data(),
                                 fresh.binWeight.size() * sizeof(double)));
        EXPECT_EQ(cached.binCentre, fresh.binCentre);
        EXPECT_EQ(cached.rawTotal, fresh.rawTotal);
    }
    // The run goes through many different settings, so the cache has to reuse or drop entries to
    // stay within its limit.
    EXPECT_LE(cache.entries.size(), SpectrumCache::kEntries);
}
