// Orders the tracer promises: between two surfaces at exactly the same
// distance the element earlier in the bench gets the ray, and a splitter's
// transmitted child is traced before its reflected one.
#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "optics/trace.h"

using namespace fixture;

TEST(TraceOrder, EqualDistanceGoesToTheEarlierElement) {
    // Two elements on the same spot: the plane test (two detectors: the
    // earlier one collects) and the conic test (two mirrors: the earlier
    // one's reflectivity reaches the detector above, in either order).
    struct Case {
        ElementType type;
        double firstReflectivity, secondReflectivity;
    };
    for (const Case c : {Case{Detector, 0, 0}, Case{Mirror, 1.0, 0.5}, Case{Mirror, 0.5, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.firstReflectivity);
        Bench b;
        add(b, probe(100, 200, 0));
        Element first = c.type == Mirror ? element(Mirror, 200, 200, 135) : detector(200, 200, 180);
        Element second = first;
        first.reflectivity = c.firstReflectivity;
        second.reflectivity = c.secondReflectivity;
        const int32_t firstId = add(b, first);
        const int32_t secondId = add(b, second);
        const int32_t top = add(b, detector(200, 300, -90));
        const TraceResult r = trace(b);
        if (c.type == Mirror) {
            EXPECT_DOUBLE_EQ(powerOn(r, top), c.firstReflectivity);
        } else {
            EXPECT_DOUBLE_EQ(powerOn(r, firstId), 1.0);
            EXPECT_TRUE(r.detectorHits.at(secondId).empty());
        }
    }
}

TEST(TraceOrder, SplitterTracesItsTransmittedChildFirst) {
    // The reflected child is pushed first, so the last-in first-out stack
    // hands out the transmitted one first: its segment comes right after the
    // incoming one, and with room for one more segment only it arrives.
    struct Case {
        ElementType type;
        bool polarizing;
    };
    for (const Case c : {Case{BeamSplitter, false}, Case{BeamSplitter, true}, Case{Dichroic, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.polarizing ? " PBS" : ""));
        Bench b;
        Element src = probe(100, 200, 0, 600);  // out of the dichroic's band: both children
        add(b, src);
        Element e = element(c.type, 200, 200, 135);
        e.polarizing = c.polarizing;
        add(b, e);
        const int32_t right = add(b, detector(300, 200, 180));
        const int32_t top = add(b, detector(200, 300, -90));

        TraceResult r = trace(b);
        ASSERT_EQ(r.segments.size(), 3u);
        EXPECT_NEAR(segmentAngle(r.segments[1]), 0, 1e-9);
        EXPECT_NEAR(segmentAngle(r.segments[2]), 90, 1e-9);

        TraceSettings settings;
        settings.segmentLimit = 2;
        r = trace(b, settings);
        EXPECT_TRUE(r.limitReached);
        EXPECT_EQ(r.detectorHits.at(right).size(), 1u);
        EXPECT_TRUE(r.detectorHits.at(top).empty());
    }
}
