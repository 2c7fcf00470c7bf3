// Launch patterns, polarization and launch data of light sources.
#include "optics/sources.h"

#include <algorithm>
#include <cmath>

#include "model/units.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"

namespace {

// Turns a source element into the rays a trace starts from. prepareSourceLaunch gathers once what
// all rays of a source share: wavelength samples, launch pattern, weight sum, coherency and frame.
// makeLaunchRay then combines one sample with one pattern entry, reading only that record and its
// element. It needs a record for which prepareSourceLaunch returned true, because it divides by
// weightSum, and the element must outlive the record, which keeps only a pointer to it.
constexpr uint64_t kLaunchGolden = 0x9E3779B97F4A7C16ull;
constexpr uint64_t kMix = 0xBF58476D1CE4E5B9ull;
// Normalization caps rays at this; a bench that skipped it must not make a
// launch list of billions of entries.
constexpr int32_t kMaxRays = 2001;

// u stays 0, so every launch point lies on the line across the axis through the body centre. The
// angle turns from +u towards +v.
LaunchRay rayAt(double v, double angleRad, double weight, int32_t subBeam, double pathOffset) {
    LaunchRay r;
    r.v = v;
    r.du = std::cos(angleRad);
    r.dv = std::sin(angleRad);
    r.weight = weight;
    r.subBeam = subBeam;
    r.pathOffset = pathOffset;
    return r;
}

}  // namespace

std::vector<LaunchRay> launchRays(const Element& s) {
    const int32_t n = std::clamp(s.rays, 1, kMaxRays);
    std::vector<LaunchRay> out;
    if (s.srcKind == SourcePoint) {
        out.reserve(n);
        // A full circle divides by n, since dividing by n - 1 would launch the first direction
        // twice: 4 rays go to 0, 90, 180 and 270 degrees. A fan divides by n - 1 to reach both
        // edges: 3 rays over 30 degrees go to -15, 0 and 15. A single ray in a fan follows the
        // axis.
        const bool fullCircle = s.spreadDeg >= 359.999;
        for (int32_t i = 0; i < n; ++i) {
            double phi = 0;
            if (fullCircle)
                phi = 360.0 * i / n;
            else if (n > 1)
                phi = s.spreadDeg * (static_cast<double>(i) / (n - 1) - 0.5);
            out.push_back(rayAt(0, phi * kDegToRad, 1, 0, 0));
        }
    } else if (s.srcKind == SourceDiffuseArea) {
        // Splits the rays about evenly between points and directions, so the total can differ from
        // n: 10 gives 3 x 3 = 9 rays, and 1 gives 2 points with one ray each.
        const int32_t points = std::max<int32_t>(2, static_cast<int32_t>(std::lround(std::sqrt(n))));
        const int32_t dirs = std::max(1, n / points);
        // Keeps directions within 89.5 degrees of the axis, where the cosine weight below is still
        // positive.
        const double spread = std::min(s.spreadDeg, 179.0);
        out.reserve(static_cast<size_t>(points) * dirs);
        for (int32_t i = 0; i < points; ++i) {
            // Points sit at the middle of equal strips: 2 points on size 10 lie at -2.5 and 2.5.
            const double v = ((i + 0.5) / points - 0.5) * s.size;
            for (int32_t j = 0; j < dirs; ++j) {
                const double phi =
                    dirs == 1 ? 0.0 : spread * (static_cast<double>(j) / (dirs - 1) - 0.5);
                const double rad = phi * kDegToRad;
                out.push_back(rayAt(v, rad, std::cos(rad), i, 0));
            }
        }
    } else {
        // Laser, collimated beam and any unknown kind.
        if (s.rays < 2) {
            // A single ray has to leave here, as the loop below divides by n - 1.
            out.push_back(rayAt(0, 0, 1, 0, 0));
            return out;
        }
        const bool laser = s.srcKind == SourceLaser;
        const double div = s.divergence_mrad * 0.001;
        // Radius of the wavefront whose normals fan out by div across the size. Size 10 at 2 mrad
        // gives 5000; the edge ray at v = 5 then tilts by 0.001 rad and starts with an offset of
        // about 0.0025.
        const double radius = s.divergence_mrad > 0 ? s.size / div : 0.0;
        out.reserve(n);
        for (int32_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / (n - 1) - 0.5;
            const double v = t * s.size;
            // The laser profile falls to exp(-2), about 0.135, at the edges t = -0.5 and 0.5.
            const double weight = laser ? std::exp(-8.0 * t * t) : 1.0;
            // sqrt(R^2 + v^2) - R, written so that a huge R does not cancel.
            const double offset =
                s.divergence_mrad > 0 ? v * v / (std::sqrt(radius * radius + v * v) + radius) : 0.0;
            out.push_back(rayAt(v, t * div, weight, 0, offset));
        }
    }
    return out;
}

Coherency sourceCoherency(const Element& s) {
    Coherency c;
    switch (s.polKind) {
        case PolLinear: {
            const double a = s.polAngle * kDegToRad;
            const double ca = std::cos(a), sa = std::sin(a);
            c.cxx = ca * ca;
            c.cyy = sa * sa;
            // At 45 degrees all three terms are 0.5; cxx + cyy is 1 at any angle.
            c.cxy = Complex(sa * ca, 0);
            break;
        }
        case PolRightCircular:
            // Only the sign of the imaginary part separates the two circular states; the diagonal
            // keeps its defaults.
            c.cxy = Complex(0, -0.5);
            break;
        case PolLeftCircular:
            c.cxy = Complex(0, 0.5);
            break;
        default:
            break;
    }
    return c;
}

uint64_t launchRayHash(int32_t sourceId, int32_t rayIndex) {
    const uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(sourceId));
    const uint64_t j = static_cast<uint64_t>(static_cast<int64_t>(rayIndex));
    return (s ^ ((s >> 2) + kLaunchGolden + (s << 6) + j)) * kMix;
}

// Takes the emitter point rather than the ray index, so all rays from one point start with the
// same path identity.
uint64_t launchPathHash(int32_t sourceId, int32_t subBeam) {
    const uint64_t z = static_cast<uint64_t>(static_cast<int64_t>(sourceId)) * 7919ull;
    const uint64_t b = static_cast<uint64_t>(static_cast<int64_t>(subBeam));
    return (z ^ ((z << 6) + (z >> 2) + kLaunchGolden + b)) * kMix;
}

bool prepareSourceLaunch(const Element& source, const Bench& bench, SourceLaunch& out,
                         SpectrumCache* cache) {
    out = SourceLaunch{};
    out.source = &source;
    // Written as a negated comparison so that a NaN power is refused too.
    if (source.type != Source || !(source.power_mW > 0)) return false;

    if (isBroadband(source)) {
        SpectrumBins bins =
            cache ? sampleSpectrum(source, bench, *cache) : sampleSpectrum(source, bench);
        out.wavelengths = std::move(bins.binCentre);
        out.weights = std::move(bins.binWeight);
    } else {
        sourceWavelengths(source, out.wavelengths, out.weights);
    }
    out.rays = launchRays(source);
    // Must precede the max_element below, which is dereferenced and needs at least one weight.
    if (out.wavelengths.empty() || out.rays.empty()) return false;

    double q = 0, qMax = 0;
    for (const LaunchRay& r : out.rays) {
        q += r.weight;
        qMax = std::max(qMax, r.weight);
    }
    if (!(q > 0)) return false;
    out.weightSum = q;
    const double wMax = *std::max_element(out.weights.begin(), out.weights.end());
    // Reciprocal of the strongest launch power. Two samples of 0.5, 10 mW and two equal rays give
    // 2.5 mW per ray, hence a scale of 0.4.
    out.brightnessScale = static_cast<float>(1.0 / (wMax * source.power_mW * qMax / q));
    out.coherency = sourceCoherency(source);

    const BenchVec c = bodyCentre(source);
    const ElementAxes axes = elementAxes(source);
    out.cx = c.x;
    out.cy = c.y;
    out.ax = axes.ax;
    out.ay = axes.ay;
    out.px = axes.px;
    out.py = axes.py;
    return true;
}

Ray makeLaunchRay(const SourceLaunch& s, size_t k, size_t j) {
    const Element& src = *s.source;
    const LaunchRay& l = s.rays[j];
    Ray r;
    r.x = s.cx + l.u * s.ax + l.v * s.px;
    r.y = s.cy + l.u * s.ay + l.v * s.py;
    double dx = l.du * s.ax + l.dv * s.px;
    double dy = l.du * s.ay + l.dv * s.py;
    normalizeOrUnitX(dx, dy);
    r.dx = dx;
    r.dy = dy;
    r.wavelength = s.wavelengths[k];
    // The shares l.weight / weightSum add up to 1 over j, so sample k carries weights[k] of the
    // source's power however many rays there are.
    r.power = s.weights[k] * src.power_mW * l.weight / s.weightSum;
    r.startPower = r.power;
    r.brightnessScale = s.brightnessScale;
    r.interactions = 0;
    r.skipId = src.id;
    r.sourceId = src.id;
    r.sampleIndex = isBroadband(src) ? static_cast<int32_t>(k) : -1;
    r.sampleWeight = s.weights[k];
    r.rayIndex = static_cast<int32_t>(j);
    r.subBeam = l.subBeam;
    r.rayHash = launchRayHash(src.id, r.rayIndex);
    r.pathHash = launchPathHash(src.id, l.subBeam);
    r.mediumIndex = 1;
    r.opticalPath = l.pathOffset;
    // plainJones stays false, so rayJones reads this matrix and not plainSigns.
    r.jones = Jones{};
    r.coherency = s.coherency;
    return r;
}
