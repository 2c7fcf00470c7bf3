// Launch patterns, power shares, brightness, polarization and launch
// identities of the light sources.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bench_fixture.h"
#include "optics/sources.h"
#include "optics/spectrum.h"
#include "optics/trace.h"

using namespace fixture;

namespace {

// The size is the full width across the axis, so the default 2 puts the outer rays of a laser or
// beam at v = -1 and +1. The spread is the full fan angle too: 20 means -10 to +10 degrees.
Element source(int kind, int rays, double spread = 20, double size = 2) {
    Element e = element(Source, 100, 200, 0, size);
    e.srcKind = kind;
    e.rays = rays;
    e.spreadDeg = spread;
    return e;
}

// The direction of a launch ray against the source axis, in degrees. atan2 folds the result into
// -180 to 180, so a ray launched at 270 degrees reads as -90.
double angleOf(const LaunchRay& r) { return std::atan2(r.dv, r.du) / kDeg; }

}  // namespace

TEST(LaunchRays, PointFans) {
    struct Case {
        int rays;
        double spread;
        std::vector<double> angles;
    };
    // A partial fan includes both of its ends, so 21 rays over 20 degrees leave 20 gaps of 1
    // degree. On a full circle the two ends coincide, so the step is 360 / 4 = 90 rather than 360
    // / 3. A single ray goes along the axis, and a zero spread keeps the requested count, with the
    // rays on top of one another.
    const Case cases[] = {
        {21, 20, {-10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {4, 360, {0, 90, 180, -90}},  // full circle, no duplicate at 360
        {1, 20, {0}},
        {3, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rays);
        const std::vector<LaunchRay> rays = launchRays(source(0, c.rays, c.spread));
        ASSERT_EQ(rays.size(), c.angles.size());
        for (size_t i = 0; i < rays.size(); ++i) {
            EXPECT_NEAR(angleOf(rays[i]), c.angles[i], 1e-9);
            EXPECT_EQ(rays[i].v, 0);
            EXPECT_EQ(rays[i].weight, 1);
        }
    }
}

TEST(LaunchRays, DiffuseAreaEmitterPointsAndDirections) {
    // 21 rays: 5 points of 4 directions.
    std::vector<LaunchRay> rays = launchRays(source(1, 21, 30, 10));
    ASSERT_EQ(rays.size(), 20u);
    // The points sit at the centres of equal cells: 10 mm in 5 cells of 2 mm gives v = -4, -2, 0,
    // 2, 4. Rays are listed point by point, so index 4 opens the second point and index 3 is the
    // last direction of the first. The weight is the cosine of the angle to the axis.
    EXPECT_NEAR(rays[0].v, -4, 1e-12);
    EXPECT_NEAR(rays[19].v, 4, 1e-12);
    EXPECT_EQ(rays[4].subBeam, 1);
    EXPECT_NEAR(angleOf(rays[0]), -15, 1e-9);
    EXPECT_NEAR(angleOf(rays[3]), 15, 1e-9);
    EXPECT_NEAR(rays[0].weight, std::cos(15 * kDeg), 1e-12);

    // One ray still makes two emitter points, one direction each.
    rays = launchRays(source(1, 1, 30, 10));
    ASSERT_EQ(rays.size(), 2u);
    EXPECT_EQ(angleOf(rays[0]), 0);
    EXPECT_EQ(rays[1].subBeam, 1);

    // A half-space of 180 deg is taken as 179.
    rays = launchRays(source(1, 16, 180, 10));
    ASSERT_EQ(rays.size(), 16u);
    // With the limit, the outermost rays keep a small positive weight, cos(89.5 deg) = 0.0087; at
    // a full 180 they would run along the emitting face with a weight of zero.
    EXPECT_NEAR(angleOf(rays[0]), -89.5, 1e-9);
    EXPECT_NEAR(rays[3].weight, std::cos(89.5 * kDeg), 1e-12);
}

TEST(LaunchRays, LaserProfileAndCurvedWavefront) {
    Element laser = source(2, 21);
    laser.divergence_mrad = 0;
    std::vector<LaunchRay> rays = launchRays(laser);
    ASSERT_EQ(rays.size(), 21u);
    EXPECT_NEAR(rays[0].v, -1, 1e-12);
    EXPECT_NEAR(rays[20].v, 1, 1e-12);
    // The weight follows exp(-2 v^2 / w^2) with w equal to half the size. At the edge v = w = 1,
    // so the centre is e^2 times as strong.
    EXPECT_NEAR(rays[10].weight / rays[0].weight, std::exp(2.0), 1e-9);
    for (const LaunchRay& r : rays) {
        EXPECT_EQ(angleOf(r), 0);
        EXPECT_EQ(r.pathOffset, 0);
    }

    // R = 2 mm / 1 mrad = 2000 mm: the edges lag by sqrt(R^2 + 1) - R.
    laser.divergence_mrad = 1;
    rays = launchRays(laser);
    EXPECT_NEAR(rays[0].pathOffset, std::sqrt(2000.0 * 2000.0 + 1) - 2000, 1e-12);
    EXPECT_NEAR(rays[0].pathOffset, 0.00025, 1e-7);
    // The edge ray tilts by v / R = 1 / 2000 rad; multiplying by kDeg turns degrees back into
    // radians. The tolerance is tight enough to tell v / R from atan(v / R), which is about 4e-11
    // smaller.
    EXPECT_NEAR(angleOf(rays[20]) * kDeg, 0.0005, 1e-12);

    // A collimated beam is flat; fewer than two rays is one axial ray.
    Element beam = source(3, 5);
    rays = launchRays(beam);
    for (const LaunchRay& r : rays) EXPECT_EQ(r.weight, 1);
    EXPECT_EQ(launchRays(source(3, 1)).size(), 1u);
    EXPECT_EQ(launchRays(source(7, 5)).size(), 5u);  // unknown kinds are beams
}

TEST(LaunchRays, UnnormalizedRayCountIsCapped) {
    // Normalization keeps rays at most 2001; a bench that skipped it must
    // not make a list of a billion launch rays.
    EXPECT_EQ(launchRays(source(0, 1000000000)).size(), 2001u);
}

TEST(SourceCoherency, PolarizationStates) {
    struct Case {
        int kind;
        double angle;
        double xx, yy;
        Complex xy;
    };
    const double h = 0.5;
    // The expected matrices have cxx + cyy = 1, so polarization does not alter the power. Linear
    // light at angle a has cxx = cos^2 a, cyy = sin^2 a and cxy = cos a sin a, which is 0.5 at 45
    // degrees. The two circular states differ only in the sign of the imaginary cxy. An unknown
    // kind counts as unpolarized and ignores its angle.
    const Case cases[] = {
        {0, 0, h, h, {0, 0}},        {1, 0, 1, 0, {0, 0}},      {1, 90, 0, 1, {0, 0}},
        {1, 45, h, h, {h, 0}},       {2, 0, h, h, {0, -h}},     {3, 0, h, h, {0, h}},
        {9, 30, h, h, {0, 0}},
    };
    for (const Case& c : cases) {
        Element e = source(2, 1);
        e.polKind = c.kind;
        e.polAngle = c.angle;
        const Coherency C = sourceCoherency(e);
        EXPECT_NEAR(C.cxx, c.xx, 1e-12) << c.kind << " " << c.angle;
        EXPECT_NEAR(C.cyy, c.yy, 1e-12);
        EXPECT_NEAR(C.cxy.real(), c.xy.real(), 1e-12);
        EXPECT_NEAR(C.cxy.imag(), c.xy.imag(), 1e-12);
    }
}

TEST(SourceLaunch, LinesShareThePowerEvenly) {
    Bench b;
    Element e = source(3, 5);
    e.specKind = 1;
    e.lines = {500, 600};
    e.power_mW = 2;
    add(b, e);
    SourceLaunch s;
    ASSERT_TRUE(prepareSourceLaunch(b.elements[0], b, s));
    ASSERT_EQ(launchCount(s), 10);
    std::set<uint64_t> rayHashes;
    for (size_t k = 0; k < 2; ++k)
        for (size_t j = 0; j < 5; ++j) {
            const Ray r = makeLaunchRay(s, k, j);
            // The beam is flat and the lines are equal, so 2 mW over 2 x 5 launches is 0.2 mW
            // apiece. A sampleIndex of -1 marks a discrete line, as opposed to a bin of a
            // broadband spectrum.
            EXPECT_NEAR(r.power, 0.2, 1e-12);
            EXPECT_EQ(r.startPower, r.power);
            EXPECT_EQ(r.sampleIndex, -1);
            EXPECT_EQ(r.wavelength, e.lines[k]);
            EXPECT_EQ(r.skipId, b.elements[0].id);
            EXPECT_EQ(r.rayIndex, static_cast<int32_t>(j));
            rayHashes.insert(r.rayHash);
        }
    // One identity per launch ray, shared by its wavelengths.
    EXPECT_EQ(rayHashes.size(), 5u);
    // The strongest ray draws at brightness 1.
    EXPECT_NEAR(s.brightnessScale * 0.2, 1, 1e-6);

    // The source is alone on the bench, so nothing can absorb light and the emitted 2 mW must
    // leave in full.
    const TraceResult r = trace(b);
    EXPECT_EQ(r.sourceRays, 10);
    EXPECT_NEAR(r.emitted, 2, 1e-12);
    EXPECT_NEAR(r.leftBench, 2, 1e-12);
}

TEST(SourceLaunch, BroadbandBinsFollowTheBenchDichroics) {
    Bench b;
    Element sun = source(3, 3);
    sun.specKind = 3;
    sun.bbMin = 420;
    sun.bbMax = 680;
    sun.bbSamples = 7;
    add(b, sun);
    Element d = element(Dichroic, 300, 300, 0);
    d.bands = {{500, 600}};
    add(b, d);
    SourceLaunch s;
    ASSERT_TRUE(prepareSourceLaunch(b.elements[0], b, s));
    const SpectrumBins bins = sampleSpectrum(b.elements[0], b);
    // Exact equality is intended: the launch must carry the very bins that sampling with this
    // bench yields. Here the 80, 100 and 80 nm segments get 2, 3 and 2 of the 7 bins.
    EXPECT_EQ(s.wavelengths, bins.binCentre);
    EXPECT_EQ(s.weights, bins.binWeight);
    // A bin edge at each band edge: no bin straddles 500 or 600 nm.
    for (size_t k = 0; k < bins.binLow.size(); ++k) {
        EXPECT_FALSE(bins.binLow[k] < 500 && bins.binHigh[k] > 500);
        EXPECT_FALSE(bins.binLow[k] < 600 && bins.binHigh[k] > 600);
        const Ray r = makeLaunchRay(s, k, 1);
        EXPECT_EQ(r.sampleIndex, static_cast<int32_t>(k));
        EXPECT_EQ(r.sampleWeight, bins.binWeight[k]);
    }
}

TEST(SourceLaunch, DiffusePointsAreSeparateEmitters) {
    Bench b;
    add(b, source(1, 9, 40, 10));  // 3 points x 3 directions
    SourceLaunch s;
    ASSERT_TRUE(prepareSourceLaunch(b.elements[0], b, s));
    ASSERT_EQ(s.rays.size(), 9u);
    std::set<uint64_t> paths;
    for (size_t j = 0; j < 9; ++j) {
        const Ray r = makeLaunchRay(s, 0, j);
        // j - j % 3 is the first ray of the same emitter point, for instance 3 for j = 5. Rays of
        // one point share a path identity and different points must not, which leaves three
        // distinct values.
        EXPECT_EQ(r.pathHash, makeLaunchRay(s, 0, j - j % 3).pathHash);
        EXPECT_EQ(r.subBeam, static_cast<int32_t>(j / 3));
        paths.insert(r.pathHash);
    }
    EXPECT_EQ(paths.size(), 3u);
}

TEST(SourceLaunch, PlacedAtTheBodyCentreAlongTheAxis) {
    Bench b;
    Element e = source(3, 2, 20, 10);
    e.angle = 90;
    e.divergence_mrad = 0;
    e.piston_um = 1000;  // 1 mm along the axis
    add(b, e);
    SourceLaunch s;
    ASSERT_TRUE(prepareSourceLaunch(b.elements[0], b, s));
    // At 90 degrees the axis is +y and p is -x. The two rays start at v = -5 and v = +5, so the
    // first is at x = 100 + 5, and the piston moves it from y = 200 to 201.
    const Ray first = makeLaunchRay(s, 0, 0);
    EXPECT_NEAR(first.x, 105, 1e-9);  // v = -5 lies along -p = +x
    EXPECT_NEAR(first.y, 201, 1e-9);
    EXPECT_NEAR(first.dx, 0, 1e-12);
    EXPECT_NEAR(first.dy, 1, 1e-12);
}

TEST(SourceLaunch, SourcesWithoutPowerLaunchNothing) {
    Bench b;
    Element e = source(0, 5);
    e.power_mW = 0;
    add(b, e);
    SourceLaunch s;
    EXPECT_FALSE(prepareSourceLaunch(b.elements[0], b, s));
    // An element that is not a source is refused in the same way, by the return value.
    EXPECT_FALSE(prepareSourceLaunch(element(Mirror, 0, 0, 0), b, s));
}
