// The wave pieces of the coherent summation ready for evaluation: a span's
// irradiance and path as polynomials, a focus band's beamlet, the
// polarization factors that give the overlap of two waves, and the exact
// integral of a linearly varying amplitude under a linearly varying phase.
#pragma once

#include <cmath>

#include "detectors/coherent.h"
#include "model/units.h"

// A span as polynomials in g = (x - from) / (to - from).
struct SpanSampler {
    double from = 0, to = 0, invLength = 0;
    double i0 = 0, i1 = 0;                  // irradiance at g = 0 and g = 1
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;  // path = c0 + c1 g + c2 g^2 + c3 g^3
};

SpanSampler spanSampler(const CoherentSpan& span);

inline double spanG(const SpanSampler& z, double x) { return (x - z.from) * z.invLength; }
inline double irradianceAtG(const SpanSampler& z, double g) { return z.i0 + g * (z.i1 - z.i0); }
inline double pathAtG(const SpanSampler& z, double g) {
    return z.c0 + g * (z.c1 + g * (z.c2 + g * z.c3));
}
// d(path)/dx and d2(path)/dx2.
inline double pathSlopeAtG(const SpanSampler& z, double g) {
    return (z.c1 + g * (2 * z.c2 + 3 * g * z.c3)) * z.invLength;
}
inline double pathCurvatureAtG(const SpanSampler& z, double g) {
    return (2 * z.c2 + 6 * g * z.c3) * z.invLength * z.invLength;
}

// Power of a span that falls in [a, b] (exact: the irradiance is linear).
double spanPowerIn(const SpanSampler& z, double a, double b);

// A focus band: its beamlet is the Fourier transform of its slope band,
// amplitude (2h)(mean sinc(z) + i tilt g(z)) with z = k (x - centre) h,
// on the carrier of its mean slope through `path` at `centre`.
struct BandSampler {
    double centre = 0;
    double path = 0;
    double slope = 0;      // mean slope of the band
    double halfWidth = 0;  // h, half the slope range
    double mean = 0;       // amplitude density at the mean slope
    double tilt = 0;       // half its change across the band
    double reach = 0;      // the beamlet is followed this far from centre, mm
};

// Band beamlets are followed this many of their widths (λ / slope range)
// either side; an isolated beamlet keeps all but about 1/(π² x this) of
// its power.
constexpr double kBandReachWidths = 32;

BandSampler bandSampler(const FocusBand& band, double wavelength);

// Beamlet envelope at x (complex; its squared modulus is the irradiance).
Complex bandEnvelope(const BandSampler& z, double k, double x);

// Carrier path of the band at x.
inline double bandPathAt(const BandSampler& z, double x) {
    return z.path + z.slope * (x - z.centre);
}

// Polarization of a wave with Jones matrix T under the source coherency
// C = L L^H: the matrix T L. The overlap trace(Tp C Tq^H) of two waves is
// the sum of the products of their entries, the second conjugated.
struct PolarizationFactors {
    Complex m00, m01, m10, m11;
};

struct CoherencyRoot {
    Complex l00, l10, l11;  // lower triangular, C = L L^H
};
CoherencyRoot coherencyRoot(const Coherency& c);
PolarizationFactors polarizationFactors(const Jones& t, const CoherencyRoot& l);

inline Complex overlap(const PolarizationFactors& p, const PolarizationFactors& q) {
    return cmulConj(p.m00, q.m00) + cmulConj(p.m01, q.m01) + cmulConj(p.m10, q.m10) +
           cmulConj(p.m11, q.m11);
}

// Integral over t in 0..1 of (f0 + (f1 - f0) t) e^{i beta t}: one piece of a
// cross term whose amplitude and phase vary linearly across it.
Complex linearPhaseIntegral(double f0, double f1, double beta);

// Phase of a path difference in radians, whole waves dropped so that it
// stays small and exact: 2π frac(delta / lambda).
inline double wavePhase(double delta, double inverseLambda) {
    const double waves = delta * inverseLambda;
    return 2 * kPi * (waves - std::nearbyint(waves));
}
