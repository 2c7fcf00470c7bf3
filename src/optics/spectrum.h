// Glass dispersion, the relative spectra of the source kinds, the division
// of a broadband band into traced wavelength bins, and the display colour of
// a wavelength. Everything here is a pure function (a spectrum cache only
// remembers what one computed); wavelengths are in nm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/element.h"

// Cauchy index of a glass given its index nd at 587.56 nm and its Abbe
// number vd. Wavelengths below 150 nm are evaluated at 150 nm; vd below 1
// counts as 1.
double refractiveIndex(double nd, double vd, double wavelength);

// Display colour, each component in 0..1. Ultraviolet and infrared get fixed
// tints so that invisible rays stay visible.
struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};
Rgb wavelengthColor(double wavelength);

// Relative spectral power of a source at a wavelength, by its specKind
// (reads only specKind and, for the tungsten lamp, colorTemp).
double spectralWeight(const Element& source, double wavelength);

// A broadband band divided into bins; parallel lists, one entry per bin.
struct SpectrumBins {
    std::vector<double> binLow;
    std::vector<double> binHigh;
    std::vector<double> binCentre;  // traced wavelength of the bin
    std::vector<double> binWeight;  // share of the source power (floored at 1e-7)
    std::vector<bool> edgeFollows;  // upper edge is an interior break point
    double rawTotal = 0;            // sum of the weights before normalising
};

// Bins of the source's band [bbMin, bbMax]. With a bench, the band edges of
// every dichroic on it become break points, so no bin straddles an edge.
SpectrumBins sampleSpectrum(const Element& source);
SpectrumBins sampleSpectrum(const Element& source, const Bench& bench);

// Bins kept between traces: a caller that traces the same bench again and
// again (the program, after every edit) keeps one, so that a broadband
// source whose band, kind and dichroic edges are unchanged is not sampled
// again. What it returns equals a fresh sampling bit for bit. One caller at
// a time.
struct SpectrumCache {
    static constexpr size_t kEntries = 8;
    struct Entry {
        int32_t specKind = 0;
        int32_t bbSamples = 0;
        double bbMin = 0, bbMax = 0, colorTemp = 0;
        std::vector<double> points;  // the band's ends and edges
        SpectrumBins bins;
    };
    std::vector<Entry> entries;  // the most recent last
};
SpectrumBins sampleSpectrum(const Element& source, const Bench& bench, SpectrumCache& cache);

// Clears both lists and fills them with the wavelengths at which the source
// is traced and each one's share of its power (even band division for the
// broadband kinds).
void sourceWavelengths(const Element& source, std::vector<double>& wavelengths,
                       std::vector<double>& weights);
