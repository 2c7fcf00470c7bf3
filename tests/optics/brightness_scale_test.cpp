// The brightness scale of a source: its strongest ray draws at brightness 1
// whatever its power, ray count or spectrum, and the others in proportion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bench_fixture.h"
#include "optics/trace.h"

using namespace fixture;

TEST(BrightnessScale, StrongestRayDrawsAtOneAndTheOthersInProportion) {
    struct Case {
        int32_t srcKind, specKind, rays;
        double power;
        double faintest;  // brightness of the weakest launch ray
    };
    // A laser's edge rays carry 1/e^2 of its centre ray's power; a
    // collimated beam's rays are equal.
    const double edge = std::exp(-2.0);
    const Case cases[] = {
        {SourceLaser, SpectrumSingle, 21, 1, edge},
        {SourceLaser, SpectrumSingle, 21, 40, edge},
        {SourceLaser, SpectrumSingle, 5, 0.02, edge},
        {SourceCollimated, SpectrumSingle, 9, 3, 1},
        // Sunlight: the strongest ray is the centre one in the strongest bin.
        {SourceLaser, SpectrumSunlight, 21, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.srcKind << ", spectrum " << c.specKind
                                        << ", " << c.rays << " rays, " << c.power << " mW");
        Bench b;
        Element src = element(Source, 100, 200, 0, 10);
        src.srcKind = c.srcKind;
        src.specKind = c.specKind;
        src.rays = c.rays;
        src.power_mW = c.power;
        add(b, src);
        // Nothing on the bench: each launch ray leaves one segment.
        const TraceResult r = trace(b);
        ASSERT_EQ(r.segments.size(), static_cast<size_t>(r.sourceRays));
        float top = 0, bottom = 1;
        for (const RaySegment& s : r.segments) {
            top = std::max(top, s.brightness);
            bottom = std::min(bottom, s.brightness);
        }
        EXPECT_NEAR(top, 1.0f, 1e-6);
        if (c.faintest >= 0) {
            EXPECT_NEAR(bottom, c.faintest, 1e-6);
        }
    }
}
