// The leaves' box pass says which boxes a ray enters before the best hit
// and where; the four-box and the two-box pass must say the same, since
// the machine picks one of them at run time.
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

void setBox(BoxGroup& g, int lane, double x0, double x1, double y0, double y1) {
    g.bounds[0][lane] = x0;
    g.bounds[1][lane] = x1;
    g.bounds[2][lane] = y0;
    g.bounds[3][lane] = y1;
}

// The passes that run here: the narrow one always, the wide one where the
// processor has it.
std::vector<bool> widths() {
    if (wideBoxPass()) return {false, true};
    return {false};
}

}  // namespace

TEST(LeafBoxes, WhichBoxesARayEnters) {
    // One group: a box ahead on the ray, one it starts inside, one behind
    // it, and a padding box of no numbers.
    BoxGroup g;
    setBox(g, 0, 10, 12, -1, 1);
    setBox(g, 1, -1, 1, -1, 1);
    setBox(g, 2, -12, -10, -1, 1);
    setBox(g, 3, kNaN, kNaN, kNaN, kNaN);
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
        {"diagonal from below into box 0", 9, -3, std::sqrt(0.5), std::sqrt(0.5), kInf, 0b0001,
         2 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        for (const bool wide : widths()) {
            SCOPED_TRACE(std::string(c.what) + (wide ? " (wide)" : " (narrow)"));
            double entry[4];
            const uint64_t bits =
                enteredBoxes(&g, 1, raySlabs(c.x, c.y, c.dx, c.dy), c.bestT, entry, wide);
            EXPECT_EQ(bits, c.entered);
            if (c.entered & 1) {
                EXPECT_NEAR(entry[0], c.entry0, 1e-12);
            }
            if (c.entered & 2) {
                EXPECT_LT(entry[1], 0);  // entered behind the start
            }
        }
    }
}

TEST(LeafBoxes, BothWidthsAgreeBitForBit) {
    if (!wideBoxPass()) GTEST_SKIP() << "no wide pass on this processor";
    uint64_t s = 0x9E3779B97F4A7C15ull;
    const auto next = [&s](double lo, double hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
    };
    BoxGroup groups[10];
    for (int trial = 0; trial < 2000; ++trial) {
        for (BoxGroup& g : groups) {
            for (int lane = 0; lane < 4; ++lane) {
                const double x = next(-100, 100), y = next(-100, 100);
                setBox(g, lane, x, x + next(0, 40), y, y + next(0, 40));
            }
        }
        // Axis-parallel rays now and then, of both signs of zero.
        const double a = next(-kPi, kPi);
        double dx = std::cos(a), dy = std::sin(a);
        if (trial % 7 == 0) dx = trial % 2 ? 0.0 : -0.0, dy = dy < 0 ? -1 : 1;
        const RaySlabs ray = raySlabs(next(-120, 120), next(-120, 120), dx, dy);
        const double bestT = trial % 3 ? kInf : next(0, 150);
        const int32_t count = 1 + trial % 10;  // past 32 boxes too
        double narrow[40], wide[40];
        const uint64_t a1 = enteredBoxes(groups, count, ray, bestT, narrow, false);
        const uint64_t a2 = enteredBoxes(groups, count, ray, bestT, wide, true);
        ASSERT_EQ(a1, a2) << "trial " << trial;
        for (int i = 0; i < 4 * count; ++i)
            if (a1 >> i & 1) {
                ASSERT_EQ(std::memcmp(&narrow[i], &wide[i], sizeof(double)), 0);
            }
    }
}
