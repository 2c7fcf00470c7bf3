// The leaves' box pass says which boxes a ray enters before the best hit
// and where; its float boxes must never lose a box the exact ray crosses,
// and the eight-lane and the four-lane pass must say the same, since the
// machine picks one of them at run time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/units.h"
#include "optics/leaf_boxes.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Lcg {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    double next(double lo, double hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
    }
};

// A leaf of the given double boxes (x0, x1, y0, y1 each), eight a group,
// made for coordinates up to `scale`.
struct TestLeaf {
    std::vector<BoxGroup> groups;

    TestLeaf(const std::vector<std::vector<double>>& boxes, double scale) {
        const double slack = floatBoxSlack(scale);
        const FloatBox none = floatBox(kNaN, kNaN, kNaN, kNaN, 0);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (i % kBoxLanes == 0) {
                groups.emplace_back();
                for (int32_t lane = 0; lane < kBoxLanes; ++lane) setLane(groups.back(), lane, none);
            }
            const std::vector<double>& b = boxes[i];
            setLane(groups.back(), static_cast<int32_t>(i % kBoxLanes),
                    floatBox(b[0], b[1], b[2], b[3], slack));
        }
    }

    uint64_t entered(const RaySlabs& ray, double bestT, float* entry, bool wide) const {
        return boxPass(wide)(groups.data(), static_cast<int32_t>(groups.size()), ray,
                             floatAtOrAbove(bestT), entry);
    }
};

// The passes that run here: the narrow one always, the wide one where the
// processor has it.
std::vector<bool> widths() {
    if (wideBoxPass()) return {false, true};
    return {false};
}

}  // namespace

TEST(LeafBoxes, WhichBoxesARayEnters) {
    // A box ahead on the ray, one it starts inside, one behind it, and in a
    // second group one far up in y.
    std::vector<std::vector<double>> boxes = {{10, 12, -1, 1}, {-1, 1, -1, 1}, {-12, -10, -1, 1}};
    for (int i = 3; i < 8; ++i) boxes.push_back({kNaN, kNaN, kNaN, kNaN});
    boxes.push_back({10, 12, 50, 52});
    const TestLeaf leaf(boxes, 100);
    struct Case {
        const char* what;
        double x, y, dx, dy, bestT;
        uint64_t entered;
        double entry0;  // where box 0 is entered, when it is
    };
    const Case cases[] = {
        {"along +x: the box ahead and the one around the start", 0, 0, 1, 0, kInf, 0b0011, 10},
        {"along -x: the box behind is now ahead", 0, 0, -1, 0, kInf, 0b0110, 0},
        {"a best hit nearer than the box ahead", 0, 0, 1, 0, 9.5, 0b0010, 0},
        {"a best hit exactly at its entry keeps it", 0, 0, 1, 0, 10, 0b0011, 10},
        {"along y, past the boxes in x", 5, -20, 0, 1, kInf, 0b0000, 0},
        {"along -y through the box ahead in x", 11, 20, -0.0, -1, kInf, 0b0001, 19},
        {"along +y through both boxes at x = 11", 11, -20, 0.0, 1, kInf, 0x101, 19},
        {"diagonal from below into box 0", 9, -3, std::sqrt(0.5), std::sqrt(0.5), kInf, 0b0001,
         2 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        for (const bool wide : widths()) {
            SCOPED_TRACE(std::string(c.what) + (wide ? " (wide)" : " (narrow)"));
            float entry[64];
            const uint64_t bits =
                leaf.entered(raySlabs(c.x, c.y, c.dx, c.dy), c.bestT, entry, wide);
            EXPECT_EQ(bits, c.entered);
            // Entered a little before the double box, never after it.
            if (c.entered & 1) {
                EXPECT_LE(entry[0], c.entry0);
                EXPECT_NEAR(entry[0], c.entry0, 1e-3);
            }
            if (c.entered & 2) {
                EXPECT_LT(entry[1], 0);  // starts inside
            }
        }
    }
}

TEST(LeafBoxes, FloatBoxesKeepEveryBoxTheRayCrosses) {
    // Rays through a point inside a double box, near its edge, from up to
    // the scale away and along directions from diagonal to within 1e-40 of
    // an axis, at scales from a bench to far beyond: the float pass must
    // enter the box with the best distance at the point, and no later than
    // the ray reaches it.
    Lcg g;
    const double tilts[] = {0.7, 1e-3, 1e-9, 1e-20, 1e-40, 0};
    int checked = 0;
    for (const double scale : {600.0, 1e5, 1e9, 5e11}) {
        for (int trial = 0; trial < 3000; ++trial) {
            const double x0 = g.next(-0.9, 0.8) * scale, y0 = g.next(-0.9, 0.8) * scale;
            const double w = g.next(1e-6, 0.1) * scale, h = g.next(1e-6, 0.1) * scale;
            const std::vector<double> box = {x0, x0 + w, y0, y0 + h};
            // A point just inside an edge or a corner.
            const double in = 1e-12 * scale;
            const double px = trial % 3 ? x0 + in : g.next(x0, x0 + w);
            const double py = trial % 2 ? y0 + h - in : g.next(y0, y0 + h);
            const double tilt = tilts[trial % 6] * (trial % 4 < 2 ? 1 : -1);
            double dx = std::cos(g.next(-kPi, kPi)), dy = 0;
            if (trial % 5 == 0) {
                dx = trial % 2 ? 1.0 : -1.0;
                dy = tilt;
            } else if (trial % 5 == 1) {
                dx = trial % 3 ? tilt : -0.0;
                dy = trial % 2 ? 1.0 : -1.0;
            } else {
                dy = std::sqrt(1 - dx * dx) * (trial % 2 ? 1 : -1);
            }
            const double t = g.next(0, 1) * 0.9 * scale + 1e-6;
            const double ox = px - t * dx, oy = py - t * dy;
            // The start must stay within the scale the boxes were made for.
            if (std::abs(ox) > scale || std::abs(oy) > scale) continue;
            // Where the exact ray from the rounded start is at t: inside.
            const long double ex = static_cast<long double>(ox) + static_cast<long double>(t) * dx;
            const long double ey = static_cast<long double>(oy) + static_cast<long double>(t) * dy;
            if (!(ex >= x0 && ex <= x0 + w && ey >= y0 && ey <= y0 + h)) continue;
            std::vector<std::vector<double>> boxes = {box};
            const TestLeaf leaf(boxes, scale);
            for (const bool wide : widths()) {
                float entry[64];
                const uint64_t bits = leaf.entered(raySlabs(ox, oy, dx, dy), t, entry, wide);
                ASSERT_EQ(bits, 1u) << "scale " << scale << " trial " << trial;
                ASSERT_LE(entry[0], t) << "scale " << scale << " trial " << trial;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 6000);
}

TEST(LeafBoxes, BothWidthsAgreeBitForBit) {
    if (!wideBoxPass()) GTEST_SKIP() << "no wide pass on this processor";
    Lcg g;
    for (int trial = 0; trial < 2000; ++trial) {
        // Up to eight groups, the last one partly filled.
        std::vector<std::vector<double>> boxes;
        const int count = 1 + trial % 64;
        for (int i = 0; i < count; ++i) {
            const double x = g.next(-100, 100), y = g.next(-100, 100);
            boxes.push_back({x, x + g.next(0, 40), y, y + g.next(0, 40)});
        }
        const TestLeaf leaf(boxes, 200);
        // Axis-parallel rays now and then, of both signs of zero.
        const double a = g.next(-kPi, kPi);
        double dx = std::cos(a), dy = std::sin(a);
        if (trial % 7 == 0) dx = trial % 2 ? 0.0 : -0.0, dy = dy < 0 ? -1 : 1;
        const RaySlabs ray = raySlabs(g.next(-120, 120), g.next(-120, 120), dx, dy);
        const double bestT = trial % 3 ? kInf : g.next(0, 150);
        float narrow[64], wide[64];
        const uint64_t a1 = leaf.entered(ray, bestT, narrow, false);
        const uint64_t a2 = leaf.entered(ray, bestT, wide, true);
        ASSERT_EQ(a1, a2) << "trial " << trial;
        for (int i = 0; i < count; ++i)
            if (a1 >> i & 1) {
                ASSERT_EQ(std::memcmp(&narrow[i], &wide[i], sizeof(float)), 0);
            }
    }
}
