/*
 * These functions turn the sums gathered from a detector's hits into the figures a readout
 * reports. Polarization takes two stages: addCoherency accumulates one hit at a time into the
 * caller's CoherencySum, and stokesFigures reads that sum once the hits are in. The other
 * functions work in one pass on a finished profile, coherent sum or line list. Input too dark or
 * too sparse to yield a figure leaves the defaults, zero or not valid, instead of dividing by
 * zero.
 */
#include "detectors/readout_figures.h"

#include <algorithm>
#include <cmath>

#include "model/units.h"

PeakAndWidth peakAndWidth(const std::vector<float>& profile, double w) {
    PeakAndWidth out;
    const int32_t N = static_cast<int32_t>(profile.size());
    if (N == 0) return out;
    int32_t peak = 0;
    for (int32_t i = 1; i < N; ++i)
        if (profile[i] > profile[peak]) peak = i;
    const float top = profile[peak];
    out.peakIrradiance = top / w;
    if (top > 0) {
        // A dark sensor has no width (its all-zero profile would otherwise
        // read as one full sensor wide).
        int32_t left = peak, right = peak;
        while (left > 0 && profile[left - 1] >= 0.5f * top) --left;
        while (right < N - 1 && profile[right + 1] >= 0.5f * top) ++right;
        // Both end pixels count, hence the + 1: with w = 0.1 and profile 0, 2, 4, 3, 1 the half
        // level is 2, the run is pixels 1 to 3 and the width is 0.3 mm.
        out.fwhm = w * (right - left + 1);
    }
    return out;
}

void addCoherency(CoherencySum& sum, double p, const Jones& T, const Coherency& C) {
    // A coherency matrix is Hermitian, so only cxy is stored and its mirror element is the
    // conjugate. M is T·C, and the sums below multiply it by the conjugate transpose of T.
    const Complex cyx = std::conj(C.cxy);
    const Complex M00 = T.m00 * C.cxx + T.m01 * cyx;
    const Complex M01 = T.m00 * C.cxy + T.m01 * C.cyy;
    const Complex M10 = T.m10 * C.cxx + T.m11 * cyx;
    const Complex M11 = T.m10 * C.cxy + T.m11 * C.cyy;
    sum.xx += p * (M00 * std::conj(T.m00) + M01 * std::conj(T.m01)).real();
    sum.yy += p * (M10 * std::conj(T.m10) + M11 * std::conj(T.m11)).real();
    sum.xy += p * (M00 * std::conj(T.m10) + M01 * std::conj(T.m11));
}

StokesFigures stokesFigures(const CoherencySum& J) {
    StokesFigures f;
    const double S0 = J.xx + J.yy;
    // Written as a negation so that a NaN sum is rejected along with zero.
    if (!(S0 > 0)) return f;
    f.valid = true;
    f.s1 = (J.xx - J.yy) / S0;
    f.s2 = 2 * J.xy.real() / S0;
    // The minus sign sets the handedness: xx = yy = 0.5 with xy = -0.5i gives s3 = +1 and an
    // ellipticity of +45 degrees.
    f.s3 = -2 * J.xy.imag() / S0;
    // Rounding can push the root just above 1 for fully polarized light.
    f.degreeOfPolarization = std::min(std::sqrt(f.s1 * f.s1 + f.s2 * f.s2 + f.s3 * f.s3), 1.0);
    f.ellipseAngle = 0.5 * std::atan2(f.s2, f.s1) * kRadToDeg;
    if (f.degreeOfPolarization > 1e-9)
        f.ellipticityAngle =
            0.5 * std::asin(std::clamp(f.s3 / f.degreeOfPolarization, -1.0, 1.0)) * kRadToDeg;
    return f;
}

double fringeVisibility(const CoherentSum& sum) {
    const size_t n = std::min(sum.with.size(), sum.without.size());
    double m = 0;
    for (size_t i = 0; i < n; ++i) m = std::max(m, sum.without[i]);
    double rmin = 1e30, rmax = 0;
    for (size_t i = 0; i < n; ++i) {
        // Dim pixels are left out because their ratio could swing widely and set the extremes.
        // Ratios from 0.5 to 1.5 give a visibility of 0.5.
        if (sum.without[i] > 0.2 * m) {
            const double ratio = sum.with[i] / sum.without[i];
            rmin = std::min(rmin, ratio);
            rmax = std::max(rmax, ratio);
        }
    }
    return rmax > 0 ? (rmax - rmin) / (rmax + rmin) : 0.0;
}

DispersionFit fitDispersion(const std::vector<SpectrumLine>& lines, double size, double w) {
    DispersionFit fit;
    if (lines.size() < 2) return fit;
    double sp = 0, sl = 0, sx = 0;
    for (const SpectrumLine& l : lines) {
        sp += l.power;
        sl += l.power * l.wavelength;
        sx += l.power * l.meanPosition;
    }
    if (!(sp > 0)) return fit;
    const double lm = sl / sp, xm = sx / sp;
    double Vl = 0, Vx = 0, Clx = 0;
    for (const SpectrumLine& l : lines) {
        Vl += l.power * (l.wavelength - lm) * (l.wavelength - lm);
        Vx += l.power * (l.meanPosition - xm) * (l.meanPosition - xm);
        Clx += l.power * (l.wavelength - lm) * (l.meanPosition - xm);
    }
    // Lines that share one wavelength or one position would make the slope or r2 a division by
    // zero.
    if (!(Vl > 0 && Vx > 0)) return fit;
    const double g = Clx / Vl;
    const double r2 = Clx * Clx / (Vx * Vl);
    // Relies on the ascending order of the lines; otherwise the difference could be negative.
    const double spread = std::fabs(g) * (lines.back().wavelength - lines.front().wavelength);
    if (r2 > 0.9 && spread > 3 * w) {
        fit.valid = true;
        fit.reversed = g < 0;
        // Inverts the line x = xm + g * (wavelength - lm) at the sensor's edges. With g = 0.1 mm
        // per nm, lm = 550, xm = 0 and a 40 mm sensor, the edges read 350 and 750 nm.
        fit.wavelengthAtStart = lm + (-size / 2 - xm) / g;
        fit.wavelengthAtEnd = lm + (size / 2 - xm) / g;
    }
    return fit;
}
