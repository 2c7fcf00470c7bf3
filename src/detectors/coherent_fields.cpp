/*
 * Turns the stored spans and focus bands into samplers whose coefficients are worked out once, so
 * that evaluating at many points costs a few multiplications. The scaling is fixed here: a span's
 * irradiance integrates to its power, and a band's amplitude does so through its norm. The
 * coherency root and the Jones matrices combine into factors whose products give the overlap of
 * two waves, and the phase integral serves one piece of a cross term.
 */
#include "detectors/coherent_fields.h"

#include <algorithm>

SpanSampler spanSampler(const CoherentSpan& s) {
    SpanSampler z;
    z.from = s.from;
    z.to = s.to;
    const double d = s.to - s.from;
    const double weights = s.weightFrom + s.weightTo;
    if (d > 0) {
        z.invLength = 1 / d;
        if (weights != 0) {
            // The mean of i0 and i1 times d is the power: weights 1 and 3, power 8 and d = 2 give
            // 2 and 6, and 4 * 2 = 8.
            z.i0 = s.weightFrom * 2 * s.power / (d * weights);
            z.i1 = s.weightTo * 2 * s.power / (d * weights);
        }
    }
    z.c0 = s.pathFrom;
    if (s.linearPath) {
        z.c1 = s.pathTo - s.pathFrom;
    } else {
        // Cubic Hermite through both end paths and slopes; d turns slopes per x into slopes per g.
        z.c1 = d * s.slopeFrom;
        z.c2 = 3 * (s.pathTo - s.pathFrom) - d * (2 * s.slopeFrom + s.slopeTo);
        z.c3 = 2 * (s.pathFrom - s.pathTo) + d * (s.slopeFrom + s.slopeTo);
    }
    return z;
}

double spanPowerIn(const SpanSampler& z, double a, double b) {
    a = std::max(a, z.from);
    b = std::min(b, z.to);
    if (!(b > a)) return 0;
    const double ia = std::max(irradianceAtG(z, spanG(z, a)), 0.0);
    const double ib = std::max(irradianceAtG(z, spanG(z, b)), 0.0);
    return 0.5 * (ia + ib) * (b - a);
}

BandSampler bandSampler(const FocusBand& band, double wavelength) {
    BandSampler z;
    const double lambdaMm = 1e-6 * wavelength;
    z.centre = band.centre;
    z.path = band.path;
    z.slope = 0.5 * (band.slopeLow + band.slopeHigh);
    z.halfWidth = 0.5 * (band.slopeHigh - band.slopeLow);
    // Returning here leaves reach at 0, by which prepareSet knows a band without a beamlet.
    if (!(z.halfWidth > 0) || !(band.power > 0) || !(lambdaMm > 0)) return z;
    const double low = std::sqrt(std::max(band.weightLow, 0.0));
    const double high = std::sqrt(std::max(band.weightHigh, 0.0));
    const double mean = 0.5 * (low + high), tilt = 0.5 * (high - low);
    // Parseval: the beamlet's power over the face is λ times the integral of
    // the squared amplitude over the slopes, λ 2h (mean² + tilt²/3).
    const double norm = lambdaMm * 2 * z.halfWidth * (mean * mean + tilt * tilt / 3);
    if (!(norm > 0)) return z;
    const double scale = std::sqrt(band.power / norm);
    z.mean = mean * scale;
    z.tilt = tilt * scale;
    z.reach = kBandReachWidths * lambdaMm / (2 * z.halfWidth) + 0.5 * band.spread;
    return z;
}

Complex bandEnvelope(const BandSampler& z, double k, double x) {
    const double u = k * (x - z.centre) * z.halfWidth;
    double sinc, g;
    // Near 0 the closed form of g subtracts nearly equal numbers and divides by u², so the series
    // takes over.
    if (std::fabs(u) < 1e-3) {
        const double u2 = u * u;
        sinc = 1 - u2 / 6;
        g = u * (1.0 / 3 - u2 / 30);
    } else {
        const double s = std::sin(u), c = std::cos(u);
        sinc = s / u;
        g = (s - u * c) / (u * u);
    }
    const double twoH = 2 * z.halfWidth;
    return {twoH * z.mean * sinc, twoH * z.tilt * g};
}

CoherencyRoot coherencyRoot(const Coherency& c) {
    CoherencyRoot l;
    const double xx = std::max(c.cxx, 0.0);
    if (xx > 1e-300) {
        const double r = std::sqrt(xx);
        l.l00 = r;
        l.l10 = std::conj(c.cxy) / r;
        // Rounding can push the difference just below 0, hence the clamp. Fully polarized light
        // gives 0 here, which prepareSet tests for.
        l.l11 = std::sqrt(std::max(c.cyy - std::norm(l.l10), 0.0));
    } else {
        l.l11 = std::sqrt(std::max(c.cyy, 0.0));
    }
    return l;
}

PolarizationFactors polarizationFactors(const Jones& t, const CoherencyRoot& l) {
    // T L with L = [[l00, 0], [l10, l11]].
    return {cmul(t.m00, l.l00) + cmul(t.m01, l.l10), cmul(t.m01, l.l11),
            cmul(t.m10, l.l00) + cmul(t.m11, l.l10), cmul(t.m11, l.l11)};
}

Complex linearPhaseIntegral(double f0, double f1, double beta) {
    // Integral of e^{i beta t} (e1) and of t e^{i beta t} (e2) over 0..1.
    Complex e1, e2;
    // The closed forms lose digits to cancellation at small beta. At 0.25 the first dropped term
    // is about 2e-14.
    if (std::fabs(beta) < 0.25) {
        // Series: sum (i beta)^n / (n! (n + 1)) and / (n! (n + 2)).
        Complex term{1, 0};
        for (int n = 0; n <= 9; ++n) {
            if (n > 0) term = cmul(term, Complex{0, beta / n});
            e1 += term / static_cast<double>(n + 1);
            e2 += term / static_cast<double>(n + 2);
        }
    } else {
        const Complex e{std::cos(beta), std::sin(beta)};
        const Complex overIb{0, -1 / beta};  // 1 / (i beta)
        e1 = cmul(e - 1.0, overIb);
        e2 = cmul(e, overIb) + (e - 1.0) / (beta * beta);
    }
    return f0 * e1 + (f1 - f0) * e2;
}
