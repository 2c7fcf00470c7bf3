#include "detectors/pixel_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A small fixed generator, so the runs are the same on every machine.
struct Lcg {
    uint64_t state = 12345;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
};

}  // namespace

// Runs over pixel counts that are and are not powers of two, partly off the
// ends, against a plain loop over the pixels.
TEST(PixelSpans, RunsAddWhatAPlainLoopAdds) {
    for (int32_t n : {8, 13, 100, 1000, 4095, 4096}) {
        PixelSpans spans;
        std::vector<double> plain(static_cast<size_t>(n), 0.0);
        Lcg rng;
        for (int k = 0; k < 300; ++k) {
            const int32_t first = static_cast<int32_t>(rng.next() % (n + 20)) - 10;
            const int32_t last = first + static_cast<int32_t>(rng.next() % (n / 2 + 1));
            const double a = 1 + rng.next() % 1000;
            addSpan(spans, n, first, last, {a, 2 * a, 0, 0});
            for (int32_t j = std::max(first, 0); j <= std::min(last, n - 1); ++j) plain[j] += a;
        }
        settleSpans(spans);
        for (int32_t j = 0; j < n; ++j) {
            const SpanAmount v = spanAt(spans, j);
            EXPECT_EQ(v.power, plain[j]) << n << " pixel " << j;  // whole numbers: exact
            EXPECT_EQ(v.red, 2 * plain[j]) << n << " pixel " << j;
        }
        EXPECT_EQ(spanAt(spans, -1).power, 0.0);
        EXPECT_EQ(spanAt(spans, n).power, 0.0);
    }
}

// A faint run that outlasts one 1e12 times brighter keeps its own value:
// no pixel inherits rounding from runs that do not cover it.
TEST(PixelSpans, FaintRunBesideABrightOneKeepsItsValue) {
    PixelSpans spans;
    addSpan(spans, 4096, 0, 4095, {1e-12, 0, 0, 0});
    for (int k = 0; k < 100; ++k)
        addSpan(spans, 4096, 17 + k, 2000 + 3 * k, {0.1 + 0.01 * k, 0, 0, 0});
    settleSpans(spans);
    for (int32_t j : {0, 16, 2298, 2299, 3000, 4095}) EXPECT_EQ(spanAt(spans, j).power, 1e-12) << j;
}
