// The sense of polarization, traced end to end and read at a detector: a
// quarter-wave plate turns circular light into linear light whose angle an
// analyzer tells apart, and a reflection reverses the handedness.
#include <gtest/gtest.h>

#include <cmath>

#include "optics/bench_fixture.h"
#include "detectors/polarization_text.h"
#include "detectors/readout.h"
#include "optics/trace.h"

using namespace fixture;

namespace {

Element circularProbe(int32_t polKind) {
    Element e = probe(100, 200, 0, 632.8);
    e.polKind = polKind;
    return e;
}

DetectorReadout readAt(const Bench& b, int32_t detectorId) {
    const TraceResult r = trace(b);
    return computeDetectorReadout(*findElement(b, detectorId), r.detectorHits.at(detectorId), b,
                                  false);
}

}  // namespace

// Right circular light has the vertical component a quarter period behind
// (Cxy = -i/2); a plate that delays the vertical component by another quarter
// period leaves it in antiphase: linear at -45 degrees.
TEST(Handedness, QuarterWavePlateAndAnalyzerTellCircularStatesApart) {
    struct Case {
        int32_t polKind;
        double plateAxis, analyzerAxis;
        bool passes;
    };
    const Case cases[] = {
        {PolRightCircular, 0, -45, true},  {PolRightCircular, 0, 45, false},
        {PolLeftCircular, 0, 45, true},    {PolLeftCircular, 0, -45, false},
        {PolRightCircular, 90, 45, true},  // the fast axis vertical: the other diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "polKind " << c.polKind << ", plate " << c.plateAxis
                                        << ", analyzer " << c.analyzerAxis);
        Bench b;
        add(b, circularProbe(c.polKind));
        Element plate = element(WavePlate, 180, 200, 0);
        plate.axisDeg = c.plateAxis;
        plate.retardWaves = 0.25;
        plate.designWl = 632.8;
        add(b, plate);
        Element analyzer = element(Polarizer, 220, 200, 0);
        analyzer.axisDeg = c.analyzerAxis;
        analyzer.polT = 1;
        analyzer.extinction = 0.01;  // a leak above the trace's drop fraction
        add(b, analyzer);
        const int32_t det = add(b, detector(300, 200, 180));
        EXPECT_NEAR(powerOn(trace(b), det), c.passes ? 1.0 : 0.01, 1e-9);
    }
}

// A metal surface (a mirror, a reflection grating) reverses the handedness
// of circular light and mirrors a linear direction; a transmission grating
// keeps both.
TEST(Handedness, ReflectionReversesItAndTransmissionKeepsIt) {
    enum Surface { MetalMirror, ReflectionGrating, TransmissionGrating };
    struct Case {
        Surface surface;
        int32_t polKind;
        double polAngle;
        double s3, ellipseAngle;
        const char* text;
    };
    const Case cases[] = {
        {MetalMirror, PolRightCircular, 0, -1, 0, "Left circular  (100% polarized)"},
        {ReflectionGrating, PolRightCircular, 0, -1, 0, "Left circular  (100% polarized)"},
        {ReflectionGrating, PolLeftCircular, 0, 1, 0, "Right circular  (100% polarized)"},
        {TransmissionGrating, PolRightCircular, 0, 1, 0, "Right circular  (100% polarized)"},
        {ReflectionGrating, PolLinear, 30, 0, -30, "Linear -30\u00b0  (100% polarized)"},
        {TransmissionGrating, PolLinear, 30, 0, 30, "Linear 30\u00b0  (100% polarized)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "surface " << c.surface << ", " << c.text);
        Bench b;
        Element src = circularProbe(c.polKind);
        src.polAngle = c.polAngle;
        add(b, src);
        int32_t det = 0;
        if (c.surface == TransmissionGrating) {
            Element g = element(Grating, 200, 200, 0);
            g.maxOrder = 0;  // the zero order only, straight on
            add(b, g);
            det = add(b, detector(300, 200, 180));
        } else {
            // Met at 45 degrees on its face: the light (or the zero order)
            // turns upwards.
            Element e = element(c.surface == MetalMirror ? Mirror : Grating, 200, 200, 135);
            e.gratingReflective = true;
            e.maxOrder = 0;
            add(b, e);
            det = add(b, detector(200, 300, -90));
        }
        const DetectorReadout r = readAt(b, det);
        ASSERT_EQ(r.rayCount, 1u);
        EXPECT_NEAR(r.s3, c.s3, 1e-9);
        EXPECT_NEAR(r.ellipseAngle, c.ellipseAngle, 1e-6);
        EXPECT_EQ(describePolarization(r), c.text);
    }
}
