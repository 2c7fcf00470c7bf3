// Glass dispersion, the relative spectra of the source kinds, the division
// of a broadband band into traced wavelength bins, and the display colour of
// a wavelength. Everything here is a pure function; wavelengths are in nm.
#pragma once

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

// Clears both lists and fills them with the wavelengths at which the source
// is traced and each one's share of its power (even band division for the
// broadband kinds).
void sourceWavelengths(const Element& source, std::vector<double>& wavelengths,
                       std::vector<double>& weights);
