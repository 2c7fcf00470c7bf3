// Painting incoherent hits over their footprints: wide footprints against
// plain sums, which hit of a fan counts as a neighbour, and sources found
// among many.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "detectors/detector_fixture.h"
#include "detectors/readout.h"
#include "optics/spectrum.h"

namespace {

Element laser(int32_t id, double wavelength) {
    Element s;
    s.id = id;
    s.type = Source;
    s.srcKind = SourcePoint;
    s.wavelength = wavelength;
    return s;
}

DetectorHit fanHit(int32_t sourceId, uint64_t path, int32_t rayIndex, double pos, double power,
                   double wavelength) {
    DetectorHit h;
    h.sourceId = sourceId;
    h.pathHash = path;
    h.rayIndex = rayIndex;
    h.pos = pos;
    h.power = power;
    h.wavelength = wavelength;
    return h;
}

double sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// Power spread evenly over [from, to] mm.
struct Paint {
    double from, to, power;
};

// The profile the footprints give, summed plainly in double pixel by pixel,
// then smoothed 1/4, 1/2, 1/4.
std::vector<double> plainProfile(double size, int n, const std::vector<Paint>& paints) {
    const double w = size / n;
    std::vector<double> raw(n, 0.0);
    for (const Paint& p : paints) {
        const double u0 = (p.from + size / 2) / w, u1 = (p.to + size / 2) / w;
        for (int j = 0; j < n; ++j) {
            const double overlap = std::min(j + 1.0, u1) - std::max(double(j), u0);
            if (overlap > 0) raw[j] += p.power * overlap / (u1 - u0);
        }
    }
    std::vector<double> out(n);
    for (int j = 0; j < n; ++j)
        out[j] = 0.5 * raw[j] + 0.25 * raw[std::max(j - 1, 0)] + 0.25 * raw[std::min(j + 1, n - 1)];
    return out;
}

}  // namespace

// Footprints of hundreds of pixels go in as runs; they must give what the
// pixels summed one by one give, to rounding, also for a faint fan that
// outlasts a bright one (1e12 times brighter) and one that leaves the sensor.
TEST(ReadoutFootprints, WideFootprintsMatchPlainSumsToRounding) {
    Bench bench;
    bench.elements = {laser(1, 532), laser(2, 633)};
    // 4096 pixels of 0.01 mm.
    const std::vector<DetectorHit> hits = {
        // A bright fan: footprints [-16.5, -13.5], [-13.5, -8.75], [-8.75, 1.25], [1.25, 14.75].
        fanHit(1, 1, 0, -15, 1, 532), fanHit(1, 1, 1, -12, 2, 532), fanHit(1, 1, 2, -5.5, 0.5, 532),
        fanHit(1, 1, 3, 8, 3, 532),
        // A faint fan: [9, 15] and [15, 21], the last partly off the sensor.
        fanHit(2, 2, 0, 12, 1e-12, 633), fanHit(2, 2, 1, 18, 1e-12, 633),
        // A lone ray: one pixel, painted directly.
        fanHit(1, 3, 0, 3.0, 0.7, 532)};
    const std::vector<Paint> paints = {{-16.5, -13.5, 1},  {-13.5, -8.75, 2}, {-8.75, 1.25, 0.5},
                                       {1.25, 14.75, 3},   {9, 15, 1e-12},    {15, 21, 1e-12},
                                       {2.995, 3.005, 0.7}};
    const DetectorReadout r = computeDetectorReadout(testDetector(40.96, 4096), hits, bench, false);
    const std::vector<double> expected = plainProfile(40.96, 4096, paints);
    ASSERT_EQ(r.profile.size(), 4096u);
    for (int j = 0; j < 4096; ++j) {
        if (expected[j] == 0) {
            EXPECT_EQ(r.profile[j], 0.0f) << j;
        } else {
            EXPECT_NEAR(r.profile[j], expected[j], 1e-6 * expected[j]) << j;
        }
    }
    // What landed: all but the part of the last faint footprint off the sensor.
    const double landed = 1 + 2 + 0.5 + 3 + 0.7 + 1e-12 + 1e-12 * (20.48 - 15) / 6;
    EXPECT_NEAR(sum(r.profile), landed, 1e-6 * landed);
    EXPECT_NEAR(sum(r.spectrum), landed, 1e-6 * landed);
    const Rgb green = wavelengthColor(532);
    EXPECT_NEAR(sum(r.profileRed), green.r * 7.2, 1e-6 * 7.2);
    EXPECT_NEAR(sum(r.profileGreen), green.g * 7.2, 1e-6 * 7.2);
}

// Fan neighbours are looked up by (source, wavelength, path, ray index); of
// two hits with the same key the later one counts, whichever came first.
TEST(ReadoutFootprints, LaterHitWithTheSameKeyIsTheNeighbour) {
    Bench bench;
    bench.elements = {laser(1, 532)};
    const DetectorHit r0 = fanHit(1, 77, 0, 0, 1, 532), r1 = fanHit(1, 77, 1, 2, 1, 532),
                      r2 = fanHit(1, 77, 2, 4, 1, 532), again = fanHit(1, 77, 1, 3, 1, 532);
    struct Case {
        std::vector<DetectorHit> hits;
        std::vector<Paint> paints;
    } cases[] = {
        // The second ray 1 (at 3) arrives last: rays 0 and 2 reach half-way to it.
        {{r0, r1, r2, again}, {{-1.5, 1.5, 1}, {1, 3, 1}, {3.5, 4.5, 1}, {1.5, 3.5, 1}}},
        // It arrives first: the one at 2 is the neighbour.
        {{again, r0, r1, r2}, {{1.5, 3.5, 1}, {-1, 1, 1}, {1, 3, 1}, {3, 5, 1}}},
    };
    for (const Case& c : cases) {
        const DetectorReadout r =
            computeDetectorReadout(testDetector(16, 64), c.hits, bench, false);
        const std::vector<double> expected = plainProfile(16, 64, c.paints);
        for (int j = 0; j < 64; ++j) EXPECT_NEAR(r.profile[j], expected[j], 1e-6) << j;
    }
}

// More sources than a short linear search is kept for: each hit must still
// find its own source (ids out of order, one id naming a detector, one no
// element), as the polarization sums show.
TEST(ReadoutFootprints, SourcesAreFoundAmongMany) {
    Bench bench;
    Element det = testDetector(8, 64);
    det.id = 5;
    bench.elements.push_back(det);
    std::vector<DetectorHit> hits;
    double horizontal = 0, vertical = 0;
    for (int i = 0; i < 40; ++i) {
        Element s = laser(100 - i, 532);
        s.polKind = PolLinear;
        s.polAngle = i % 3 == 0 ? 90 : 0;
        bench.elements.push_back(s);
        const double p = 1 + i;
        (i % 3 == 0 ? vertical : horizontal) += p;
        hits.push_back(fanHit(100 - i, 1, 0, 0, p, 532));
    }
    std::reverse(hits.begin() + 10, hits.end());
    hits.push_back(fanHit(5, 1, 0, 0, 1000, 532));
    hits.push_back(fanHit(999, 1, 0, 0, 1000, 532));
    const DetectorReadout r = computeDetectorReadout(testDetector(8, 64), hits, bench, false);
    ASSERT_TRUE(r.hasPolarization);
    EXPECT_NEAR(r.s1, (horizontal - vertical) / (horizontal + vertical), 1e-12);
    EXPECT_NEAR(r.degreeOfPolarization, std::fabs(r.s1), 1e-12);
}
