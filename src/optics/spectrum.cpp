// Glass dispersion, the spectra of the source kinds, the division of a band
// into traced bins, and wavelength colours.
//
// In this file: the solar, fluorescent and deuterium tables; the spectral
// shapes (gaussian, planck and one weight per kind); sunSampleSum, the
// sunlight sum that evaluates each line only near it; divideBand (break
// points, bins, weights); the public functions.
#include "optics/spectrum.h"

#include <algorithm>
#include <cmath>

namespace {

// 1/486.13^2 - 1/656.27^2 (F and C lines) and 587.56^2 (d line), nm^-2 and nm^2.
constexpr double kDispersionK = 1.909653939522257e-6;
constexpr double kLambdaD2 = 345226.7536;

constexpr double kSecondRadiation = 1.4388e7;  // c2, nm K
constexpr double kSunTemperature = 5778;
constexpr double kWeightFloor = 1e-7;

struct SpectralTerm {
    double mu;
    double sigma;
    double weight;
};

// Solar absorption lines: each subtracts depth x G from the continuum.
constexpr SpectralTerm kSolarLines[] = {
    {393.4, 0.9, 0.8},  {396.8, 0.9, 0.8},  {410.2, 0.4, 0.45}, {430.8, 0.6, 0.6},
    {486.1, 0.4, 0.65}, {517.3, 0.5, 0.55}, {527.0, 0.35, 0.4}, {589.3, 0.5, 0.6},
    {656.3, 0.45, 0.65}, {686.7, 0.8, 0.6}, {759.4, 1.2, 0.75},
};

// Mercury lines and phosphor bands of a compact fluorescent lamp.
constexpr SpectralTerm kFluorescentTerms[] = {
    {404.7, 0.6, 0.25}, {435.8, 0.6, 1.0},  {546.1, 0.6, 0.9},  {577.0, 0.6, 0.2},
    {579.1, 0.6, 0.2},  {487.7, 2.0, 0.45}, {542.5, 2.0, 1.3},  {548.0, 1.5, 0.5},
    {585.0, 2.5, 0.35}, {592.0, 2.0, 0.3},  {599.0, 2.0, 0.35}, {611.6, 1.8, 2.0},
    {620.0, 2.5, 0.45}, {631.0, 1.5, 0.3},  {650.0, 2.0, 0.08}, {707.0, 2.5, 0.2},
    {450.0, 25.0, 0.12},
};

struct ContinuumPoint {
    double wavelength;
    double value;
};

constexpr ContinuumPoint kDeuteriumContinuum[] = {
    {185, 0.5},  {200, 0.9},  {215, 1.0},  {250, 0.75}, {300, 0.42}, {350, 0.22}, {400, 0.12},
    {450, 0.07}, {500, 0.06}, {560, 0.07}, {600, 0.09}, {640, 0.07}, {700, 0.05}, {900, 0.03},
};

// Gaussian cut off at six widths, where it is below 1.6e-8 anyway.
double gaussian(double lambda, double mu, double sigma) {
    // Most samples lie far from every line: reject them without dividing.
    // The slack keeps the exact test below the one that decides.
    if (!(std::abs(lambda - mu) < 6.000001 * sigma)) return 0;
    const double z = (lambda - mu) / sigma;
    if (!(std::abs(z) < 6)) return 0;
    return std::exp(-0.5 * z * z);
}

// Planck's law up to a constant; the exponent is capped so that short
// wavelengths and low temperatures give a tiny weight instead of overflowing.
double planck(double lambda, double temperature) {
    const double x = std::min(600.0, kSecondRadiation / (lambda * temperature));
    const double q = 1000 / lambda;
    return q * q * q * q * q / (std::exp(x) - 1);
}

double deuteriumContinuum(double lambda) {
    if (lambda <= 185) return 0.5;
    if (lambda > 900) return 0.03;
    constexpr int count = sizeof(kDeuteriumContinuum) / sizeof(kDeuteriumContinuum[0]);
    for (int i = 1; i < count; ++i) {
        const ContinuumPoint& b = kDeuteriumContinuum[i];
        if (b.wavelength >= lambda) {
            const ContinuumPoint& a = kDeuteriumContinuum[i - 1];
            const double f = (lambda - a.wavelength) / (b.wavelength - a.wavelength);
            return a.value + f * (b.value - a.value);
        }
    }
    return 0.03;  // only reached for a wavelength that is not a number
}

// The solar continuum at a wavelength: everything but the absorption lines.
double sunContinuum(double lambda) {
    // P(500 nm, 5778 K), so that the curve is 1 at 500 nm.
    static const double n500 = 32.0 / (std::exp(4.980269989615784) - 1);
    const double uv = lambda >= 400 ? 1.0 : std::clamp((lambda - 295) / 105, 0.0, 1.0);
    if (uv <= 0) return 0;
    return planck(lambda, kSunTemperature) / n500 * uv;
}

double sunWeight(double lambda) {
    if (!(lambda > 0)) return 0;
    const double continuum = sunContinuum(lambda);
    if (continuum <= 0) return 0;
    double depth = 0;
    for (const SpectralTerm& line : kSolarLines) depth += line.weight * gaussian(lambda, line.mu, line.sigma);
    return continuum * std::max(0.0, 1 - depth);
}

// Sum of the sunlight weight at the n sample points low + (j + 1/2) w / n.
// Each line is evaluated only at the samples near it; the other terms are
// zero, so every sample's line depth, and the sum, come out as sunWeight's.
double sunSampleSum(double low, double w, int n, std::vector<double>& depth) {
    depth.assign(static_cast<size_t>(n), 0.0);
    const auto sample = [&](int j) { return low + (j + 0.5) * w / n; };
    for (const SpectralTerm& line : kSolarLines) {
        const double reach = 6.000001 * line.sigma;
        // A sample index range that surely holds every sample within reach.
        const double first = std::floor((line.mu - reach - low) * n / w - 0.5) - 1;
        const double last = std::ceil((line.mu + reach - low) * n / w - 0.5) + 1;
        if (!(last >= 0 && first <= n - 1)) continue;
        const int j0 = first < 0 ? 0 : static_cast<int>(first);
        const int j1 = last > n - 1 ? n - 1 : static_cast<int>(last);
        for (int j = j0; j <= j1; ++j)
            depth[static_cast<size_t>(j)] += line.weight * gaussian(sample(j), line.mu, line.sigma);
    }
    double sum = 0;
    for (int j = 0; j < n; ++j) {
        const double lambda = sample(j);
        if (!(lambda > 0)) continue;
        const double continuum = sunContinuum(lambda);
        if (continuum <= 0) continue;
        sum += continuum * std::max(0.0, 1 - depth[static_cast<size_t>(j)]);
    }
    return sum;
}

double tungstenWeight(double lambda, double colorTemp) {
    if (!(lambda > 0)) return 0;
    const double t = std::max(1.0, colorTemp);  // also absorbs a NaN temperature
    return planck(lambda, t) / planck(700, t);
}

double deuteriumWeight(double lambda) {
    return deuteriumContinuum(lambda) + 2.5 * gaussian(lambda, 656.1, 0.5) +
           0.8 * gaussian(lambda, 486.0, 0.5) + 0.25 * gaussian(lambda, 433.9, 0.5);
}

double fluorescentWeight(double lambda) {
    double s = 0.01;
    for (const SpectralTerm& term : kFluorescentTerms) s += term.weight * gaussian(lambda, term.mu, term.sigma);
    return s;
}

void appendBreakPoints(const Element& e, double lo, double hi, std::vector<double>& points) {
    if (e.type != Dichroic) return;
    for (const auto& band : e.bands) {
        for (double f : {band.first, band.second}) {
            if (f > lo + 0.5 && f < hi - 0.5) points.push_back(f);
        }
    }
}

// Normalization keeps the band within these bounds; holding them here too
// keeps an unnormalized record from asking for an unbounded bin count.
double bandLow(const Element& source) {
    return std::isfinite(source.bbMin) ? std::clamp(source.bbMin, 180.0, 2000.0) : 420.0;
}
double bandHigh(const Element& source) {
    const double lo = bandLow(source);
    return std::isfinite(source.bbMax) ? std::clamp(source.bbMax, lo + 1, 2001.0) : lo + 1;
}

// The ends of the band and the dichroic band edges inside it, ascending,
// none closer than 0.5 nm to the one before.
std::vector<double> breakPoints(const Element& source, const Bench* bench) {
    const double lo = bandLow(source), hi = bandHigh(source);
    std::vector<double> points{lo, hi};
    if (bench) {
        for (const Element& e : bench->elements) appendBreakPoints(e, lo, hi, points);
    }
    std::sort(points.begin(), points.end());
    std::vector<double> kept;
    kept.reserve(points.size());
    for (double p : points) {
        if (kept.empty() || p > kept.back() + 0.5) kept.push_back(p);
    }
    kept.back() = hi;
    return kept;
}

SpectrumBins divideBand(const Element& source, const std::vector<double>& kept) {
    const double lo = bandLow(source), hi = bandHigh(source);
    const double span = hi - lo;
    const int samples = std::clamp(source.bbSamples, 2, 41);
    SpectrumBins bins;
    std::vector<double> raw;
    std::vector<double> depth;  // scratch for the sunlight lines
    const size_t segments = kept.size() - 1;
    for (size_t k = 0; k < segments; ++k) {
        const double start = kept[k];
        const double length = kept[k + 1] - start;
        const long q = std::lround(samples * length / span);
        const long m = std::max(1L, q);
        for (long i = 0; i < m; ++i) {
            const double low = start + length * static_cast<double>(i) / static_cast<double>(m);
            const double high = start + length * static_cast<double>(i + 1) / static_cast<double>(m);
            const double w = high - low;
            const int n = std::max(8, static_cast<int>(std::ceil(w / 0.1)));
            double sum = 0;
            if (source.specKind == SpectrumSunlight) {
                sum = sunSampleSum(low, w, n, depth);
            } else {
                for (int j = 0; j < n; ++j) sum += spectralWeight(source, low + (j + 0.5) * w / n);
            }
            bins.binLow.push_back(low);
            bins.binHigh.push_back(high);
            bins.binCentre.push_back((low + high) / 2);
            raw.push_back(sum / n * w);
            bins.edgeFollows.push_back(i == m - 1 && k + 1 < segments);
        }
    }

    double total = 0;
    for (double r : raw) total += r;
    bins.rawTotal = total;
    bins.binWeight.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        bins.binWeight[i] = total > 0 ? std::max(raw[i] / total, kWeightFloor) : 1.0 / static_cast<double>(raw.size());
    }
    return bins;
}

}  // namespace

double refractiveIndex(double nd, double vd, double wavelength) {
    const double b = (nd - 1) / std::max(1.0, vd) / kDispersionK;
    const double a = nd - b / kLambdaD2;
    const double lambda = std::max(150.0, wavelength);
    return a + b / (lambda * lambda);
}

Rgb wavelengthColor(double wavelength) {
    const double l = wavelength;
    double r = 0.75, g = 0.2, b = 0.2;  // infrared tint; also a wavelength that is not a number
    if (l < 380) {
        r = 0.55, g = 0.25, b = 0.85;
    } else if (l < 440) {
        r = (440 - l) / 60, g = 0, b = 1;
    } else if (l < 490) {
        r = 0, g = (l - 440) / 50, b = 1;
    } else if (l < 510) {
        r = 0, g = 1, b = (510 - l) / 20;
    } else if (l < 580) {
        r = (l - 510) / 70, g = 1, b = 0;
    } else if (l < 645) {
        r = 1, g = (645 - l) / 65, b = 0;
    } else if (l <= 780) {
        r = 1, g = 0, b = 0;
    }
    double intensity = 1;
    if (l >= 380 && l < 420) {
        intensity = 0.45 + 0.55 * (l - 380) / 40;
    } else if (l > 700 && l <= 780) {
        intensity = 0.45 + 0.55 * (780 - l) / 80;
    }
    return {static_cast<float>(intensity * r), static_cast<float>(intensity * g),
            static_cast<float>(intensity * b)};
}

double spectralWeight(const Element& source, double wavelength) {
    switch (source.specKind) {
        case SpectrumSunlight:
            return sunWeight(wavelength);
        case SpectrumTungsten:
            return tungstenWeight(wavelength, source.colorTemp);
        case SpectrumDeuterium:
            return deuteriumWeight(wavelength);
        case SpectrumFluorescent:
            return fluorescentWeight(wavelength);
        default:
            return 1;
    }
}

SpectrumBins sampleSpectrum(const Element& source) {
    return divideBand(source, breakPoints(source, nullptr));
}

SpectrumBins sampleSpectrum(const Element& source, const Bench& bench) {
    return divideBand(source, breakPoints(source, &bench));
}

SpectrumBins sampleSpectrum(const Element& source, const Bench& bench, SpectrumCache& cache) {
    std::vector<double> points = breakPoints(source, &bench);
    const auto same = [&](const SpectrumCache::Entry& e) {
        return e.specKind == source.specKind && e.bbSamples == source.bbSamples &&
               e.bbMin == source.bbMin && e.bbMax == source.bbMax &&
               e.colorTemp == source.colorTemp && e.points == points;
    };
    for (const SpectrumCache::Entry& e : cache.entries)
        if (same(e)) return e.bins;
    SpectrumBins bins = divideBand(source, points);
    if (cache.entries.size() >= SpectrumCache::kEntries) cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({source.specKind, source.bbSamples, source.bbMin, source.bbMax,
                             source.colorTemp, std::move(points), bins});
    return bins;
}

void sourceWavelengths(const Element& source, std::vector<double>& wavelengths, std::vector<double>& weights) {
    wavelengths.clear();
    weights.clear();
    if (source.specKind == SpectrumSingle || source.specKind == SpectrumLines) {
        if (source.specKind == SpectrumLines && !source.lines.empty()) {
            wavelengths = source.lines;
        } else {
            wavelengths.push_back(source.wavelength);
        }
        weights.assign(wavelengths.size(), 1.0 / static_cast<double>(wavelengths.size()));
        return;
    }
    SpectrumBins bins = sampleSpectrum(source);
    wavelengths = std::move(bins.binCentre);
    weights = std::move(bins.binWeight);
}
