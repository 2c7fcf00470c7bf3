// Element interactions, each checked on a small bench traced end to end.
#include <gtest/gtest.h>

#include <cmath>

#include "bench_fixture.h"
#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/interactions.h"
#include "optics/ray.h"
#include "optics/sources.h"
#include "optics/trace.h"

using namespace fixture;

namespace {

// Coherency of the light J C J^H, as a detector would evaluate it.
struct Light {
    double xx = 0, yy = 0;
    Complex xy;
};
Light lightOf(const Jones& j, const Coherency& c) {
    const Complex cyx = std::conj(c.cxy);
    const Complex a00 = j.m00 * c.cxx + j.m01 * cyx, a01 = j.m00 * c.cxy + j.m01 * c.cyy;
    const Complex a10 = j.m10 * c.cxx + j.m11 * cyx, a11 = j.m10 * c.cxy + j.m11 * c.cyy;
    Light l;
    l.xx = (a00 * std::conj(j.m00) + a01 * std::conj(j.m01)).real();
    l.yy = (a10 * std::conj(j.m10) + a11 * std::conj(j.m11)).real();
    l.xy = a00 * std::conj(j.m10) + a01 * std::conj(j.m11);
    return l;
}

// A glass slab of custom glass n (nearly flat faces, thickness t) centred at
// (x, y) with its axis at `angle`.
Element slab(double x, double y, double angle, double n, double t = 40) {
    Element e = element(Lens, x, y, angle, 100);
    e.lShape = 2;
    e.r1 = 1e7;
    e.r2 = 1e7;
    e.thickness = t;
    e.material = 8;
    e.nd = n;
    e.vd = 200;
    e.surfT = 0.995;
    return e;
}

}  // namespace

TEST(Mirror, FlatAt45TurnsBy90AndKeepsReflectivity) {
    Bench b;
    add(b, probe(100, 200, 0));
    Element m = element(Mirror, 200, 200, 135);
    m.reflectivity = 0.9;
    add(b, m);
    const TraceResult r = trace(b);
    ASSERT_EQ(r.segments.size(), 2u);
    EXPECT_NEAR(segmentAngle(r.segments[1]), 90, 1e-9);
    EXPECT_NEAR(r.leftBench, 0.9, 1e-12);
    EXPECT_NEAR(r.absorbed, 0.1, 1e-12);
}

TEST(Mirror, HitFromBehindAbsorbsEverything) {
    Bench b;
    add(b, probe(100, 200, 0));
    add(b, element(Mirror, 200, 200, 0));  // face looks away from the probe
    const TraceResult r = trace(b);
    EXPECT_EQ(r.segments.size(), 1u);
    EXPECT_NEAR(r.absorbed, 1, 1e-12);
    EXPECT_EQ(r.leftBench, 0);
}

TEST(Mirror, ConcaveParabolaFocusesParallelRays) {
    // A parabola of vertex radius R brings rays parallel to its axis to R/2.
    Bench b;
    Element src = element(Source, 100, 200, 0, 20);
    src.srcKind = 3;
    src.rays = 5;
    src.divergence_mrad = 0;
    add(b, src);
    Element m = element(Mirror, 400, 200, 180, 50);
    m.mShape = 2;
    m.roc = 200;
    add(b, m);
    const TraceResult r = trace(b);
    for (size_t i = 0; i < r.segments.size(); ++i) {
        const RaySegment& s = r.segments[i];
        if (s.x1 < 300) continue;  // launch segments
        // Where does the reflected ray cross the axis y = 200?
        const double t = (200 - s.y1) / (s.y2 - s.y1);
        if (std::abs(s.y1 - 200) < 1e-9) continue;  // the axial ray
        EXPECT_NEAR(s.x1 + t * (s.x2 - s.x1), 300, 1e-6);
    }
}

TEST(RealLens, SnellRefractionAndTotalInternalReflection) {
    // Entering n = 1.5 at 60 deg from the normal bends the ray to 35.26 deg.
    {
        Bench b;
        add(b, probe(100, 200, 0, referenceWavelength));
        const int32_t id = add(b, slab(200, 200, 120, 1.5));
        const TraceResult r = trace(b);
        ASSERT_GE(r.segments.size(), 2u);
        const Element& s = *findElement(b, id);
        const double inside = segmentAngle(r.segments[1]) * kDeg;
        // Angle to the inward normal -a.
        const double cosToNormal =
            -(std::cos(inside) * std::cos(s.angle * kDeg) + std::sin(inside) * std::sin(s.angle * kDeg));
        EXPECT_NEAR(std::acos(cosToNormal) / kDeg, 35.26439, 1e-3);
        EXPECT_NEAR(r.segments[1].brightness, 0.995, 1e-6);
    }
    // From inside the glass: refraction below the critical angle of 41.81
    // deg, total reflection with the full power beyond it.
    struct Case {
        double incidence;
        bool reflected;
    };
    for (const Case c : {Case{40, false}, Case{41.7, false}, Case{41.9, true}, Case{60, true}}) {
        SCOPED_TRACE(c.incidence);
        Bench b;
        add(b, slab(300, 200, 0, 1.5));
        // A ray born inside the glass meets the rear face (u = +20).
        add(b, probe(300, 200, c.incidence, referenceWavelength));
        const TraceResult r = trace(b);
        ASSERT_GE(r.segments.size(), 2u);
        const double out = segmentAngle(r.segments[1]);
        if (c.reflected) {
            EXPECT_NEAR(out, 180 - c.incidence, 1e-3);
            EXPECT_NEAR(r.segments[1].brightness, 1, 1e-6);
        } else {
            EXPECT_NEAR(std::sin(out * kDeg), 1.5 * std::sin(c.incidence * kDeg), 1e-5);
            EXPECT_NEAR(r.segments[1].brightness, 0.995, 1e-6);
        }
    }
}

TEST(RealLens, BiconvexLensFocusesNearItsBackFocalLength) {
    Bench b;
    Element src = element(Source, 100, 200, 0, 2);
    src.srcKind = 3;
    src.rays = 3;
    src.divergence_mrad = 0;
    src.wavelength = referenceWavelength;
    add(b, src);
    const int32_t id = add(b, element(Lens, 200, 200, 0));
    const TraceResult r = trace(b);
    const LensData L = lensData(*findElement(b, id), referenceWavelength);
    // The marginal rays of a 2 mm beam cross the axis within a hair of the
    // paraxial focus.
    int crossings = 0;
    for (const RaySegment& s : r.segments) {
        if (s.x1 < 202 || std::abs(s.y1 - 200) < 1e-9) continue;
        const double t = (200 - s.y1) / (s.y2 - s.y1);
        EXPECT_NEAR(s.x1 + t * (s.x2 - s.x1), 200 + 2.5 + L.bfl, 0.05);
        ++crossings;
    }
    EXPECT_EQ(crossings, 2);
    EXPECT_NEAR(r.leftBench, 0.995 * 0.995, 1e-12);
}

TEST(RealLens, RimAbsorbs) {
    Bench b;
    add(b, probe(200, 100, 90));  // straight up into the lens edge
    add(b, element(Lens, 200, 200, 0));
    const TraceResult r = trace(b);
    EXPECT_EQ(r.segments.size(), 1u);
    EXPECT_NEAR(r.absorbed, 1, 1e-12);
}

TEST(IdealLens, ParallelRayPassesThroughTheFocusWithThinLensPath) {
    Bench b;
    add(b, probe(100, 210, 0));
    Element lens = element(Lens, 300, 200, 0);
    lens.lModel = 1;
    normalizeElement(lens);
    setFocalLength(lens, 100);
    const int32_t lensId = add(b, lens);
    const LensData L = lensData(*findElement(b, lensId), 532);
    const double focusX = 300 + L.nodalRear + L.efl;
    const int32_t det = add(b, detector(focusX, 200, 180));
    const TraceResult r = trace(b);

    // Probe to the entry plane, the drawn crossing between the nodal planes,
    // then on to the detector.
    ASSERT_EQ(r.segments.size(), 3u);
    EXPECT_NEAR(r.segments[1].x2, 300 + L.nodalRear, 1e-9);
    EXPECT_NEAR(r.segments[1].y2, 210, 1e-9);
    const std::vector<DetectorHit>& hits = r.detectorHits.at(det);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].pos, 0, 1e-9);
    const double extra = std::abs(L.nodalRear - L.nodalFront) - 10.0 * 10.0 / (2 * L.efl);
    const double expected = (300 + L.nodalFront - 100) + extra + std::hypot(L.efl, 10.0);
    EXPECT_NEAR(hits[0].opticalPath, expected, 1e-9);
    EXPECT_NEAR(hits[0].power, 0.995 * 0.995, 1e-12);
}

TEST(IdealLens, AfocalLensKeepsTheSlope) {
    // A meniscus of equal, huge radii has a power far below 1e-12.
    Bench b;
    add(b, probe(250, 200, 10));
    Element lens = element(Lens, 300, 200, 0);
    lens.lModel = 1;
    lens.lShape = 4;
    lens.r1 = lens.r2 = 1e7;
    const int32_t id = add(b, lens);
    const LensData L = lensData(*findElement(b, id), 532);
    ASSERT_TRUE(std::isinf(L.efl));
    const TraceResult r = trace(b);
    ASSERT_EQ(r.segments.size(), 3u);
    EXPECT_NEAR(segmentAngle(r.segments[1]), 0, 1e-9);  // between the planes
    EXPECT_NEAR(segmentAngle(r.segments[2]), 10, 1e-9);
    EXPECT_NEAR(r.segments[2].x1 - r.segments[1].x1, L.principalRear - L.principalFront, 1e-9);
}

TEST(Grating, TransmissionOrdersAt532AndTheNonPropagatingOrdersAt1000) {
    struct Case {
        double wavelength;
        std::vector<double> angles;  // highest order first, the tracing order
    };
    const Case cases[] = {
        {532, {73.26, 39.67, 18.61, 0, -18.61, -39.67, -73.26}},
        {1000, {36.87, 0, -36.87}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wavelength);
        Bench b;
        add(b, probe(100, 200, 0, c.wavelength));
        const int32_t g = add(b, element(Grating, 200, 200, 0));
        const TraceResult r = trace(b);
        ASSERT_EQ(r.segments.size(), 1 + c.angles.size());
        for (size_t i = 0; i < c.angles.size(); ++i)
            EXPECT_NEAR(segmentAngle(r.segments[1 + i]), c.angles[i], 0.01);
        const Element& e = *findElement(b, g);
        double passed = e.eff[0] + 2 * e.eff[1];
        if (c.wavelength < 600) passed += 2 * (e.eff[2] + e.eff[3]);
        EXPECT_NEAR(r.leftBench, passed, 1e-12);
        EXPECT_NEAR(balance(r), 0, 1e-12);
    }
}

TEST(Grating, ReflectionGratingDiffractsFromItsFaceOnly) {
    Bench b;
    add(b, probe(100, 200, 0));
    Element g = element(Grating, 200, 200, 180);
    g.gratingReflective = true;
    const int32_t id = add(b, g);
    TraceResult r = trace(b);
    ASSERT_EQ(r.segments.size(), 8u);
    EXPECT_NEAR(segmentAngle(r.segments[4]), 180, 1e-9);  // zero order back
    EXPECT_NEAR(std::abs(segmentAngle(r.segments[3])), 180 - 18.61, 0.01);

    findElement(b, id)->angle = 0;  // the back faces the probe
    r = trace(b);
    EXPECT_EQ(r.segments.size(), 1u);
    EXPECT_NEAR(r.absorbed, 1, 1e-12);
}

TEST(BeamSplitter, PolarizingSplitterSortsLinearLight) {
    struct Case {
        int polKind;
        double polAngle;
        double through, up;
    };
    for (const Case c : {Case{1, 0, 1, 0}, Case{1, 90, 0, 1}, Case{0, 0, 0.5, 0.5},
                         Case{1, 45, 0.5, 0.5}}) {
        SCOPED_TRACE(c.polAngle);
        Bench b;
        Element src = probe(100, 200, 0);
        src.polKind = c.polKind;
        src.polAngle = c.polAngle;
        add(b, src);
        Element pbs = element(BeamSplitter, 200, 200, 135);
        pbs.polarizing = true;
        pbs.cube = true;
        add(b, pbs);
        const int32_t right = add(b, detector(300, 200, 180));
        const int32_t top = add(b, detector(200, 300, -90));
        const TraceResult r = trace(b);
        EXPECT_NEAR(powerOn(r, right), c.through, 1e-12);
        EXPECT_NEAR(powerOn(r, top), c.up, 1e-12);
        // A share of zero makes no child at all.
        EXPECT_EQ(r.detectorHits.at(right).size(), c.through > 0 ? 1u : 0u);
        EXPECT_EQ(r.detectorHits.at(top).size(), c.up > 0 ? 1u : 0u);
    }
}

TEST(BeamSplitter, PlateSplitsByShareAndTagsTheBranches) {
    Bench b;
    const int32_t src = add(b, probe(100, 200, 0));
    Element bs = element(BeamSplitter, 200, 200, 135);
    bs.splitR = 0.3;
    bs.splitLoss = 0.1;
    const int32_t bsId = add(b, bs);
    const int32_t right = add(b, detector(300, 200, 180));
    const int32_t top = add(b, detector(200, 300, -90));
    const TraceResult r = trace(b);
    EXPECT_NEAR(powerOn(r, right), 0.6, 1e-12);
    EXPECT_NEAR(powerOn(r, top), 0.3, 1e-12);
    EXPECT_NEAR(r.absorbed, 0.1, 1e-12);
    const uint64_t launch = launchRayHash(src, 0);
    EXPECT_EQ(r.detectorHits.at(top)[0].rayHash, hashStep(launch, bsId, 1));
    EXPECT_EQ(r.detectorHits.at(right)[0].rayHash, hashStep(launch, bsId, 0));
    EXPECT_EQ(r.detectorHits.at(right)[0].pathHash,
              hashStep(launchPathHash(src, 0), bsId, 0));
}

TEST(Reflection, JonesMatrixBySurfaceAndSide) {
    // Light from the left turned upwards by a 45 deg surface, met on its
    // +u face (angle 135) or on its -u face (angle -45): metal reflects with
    // Rm from its face, splitters and dichroics with Rs whose sign follows
    // the side, and a polarizing splitter keeps only the vertical part.
    struct Case {
        ElementType type;
        double angle;
        bool polarizing;
        double m00, m11;  // of the normalised Jones matrix at the detector
    };
    const Case cases[] = {
        {Mirror, 135, false, 1, -1},        {BeamSplitter, 135, false, 1, -1},
        {BeamSplitter, -45, false, -1, 1},  {Dichroic, 135, false, 1, -1},
        {Dichroic, -45, false, -1, 1},      {BeamSplitter, 135, true, 0, -1},
        {BeamSplitter, -45, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.angle << (c.polarizing ? " PBS" : ""));
        Bench b;
        add(b, linearProbe(100, 200, 0, c.polarizing ? 90 : 30, 450));
        Element e = element(c.type, 200, 200, c.angle);
        e.polarizing = c.polarizing;
        add(b, e);
        const int32_t top = add(b, detector(200, 300, -90));
        const TraceResult r = trace(b);
        ASSERT_EQ(r.detectorHits.at(top).size(), 1u);
        const Jones& j = r.detectorHits.at(top)[0].jones;
        EXPECT_NEAR(j.m00.real(), c.m00, 1e-12);
        EXPECT_NEAR(j.m11.real(), c.m11, 1e-12);
        EXPECT_EQ(j.m01, Complex(0, 0));
        EXPECT_EQ(j.m10, Complex(0, 0));
        EXPECT_EQ(j.m00.imag(), 0);
        EXPECT_EQ(j.m11.imag(), 0);
    }
}

TEST(Dichroic, InBandAndOutOfBandShares) {
    struct Case {
        double wavelength, reflected, transmitted;
    };
    for (const Case c : {Case{450, 0.98, 0.01}, Case{600, 0.025, 0.95}, Case{520, 0.98, 0.01},
                         Case{400, 0.98, 0.01}, Case{520.001, 0.025, 0.95}}) {
        SCOPED_TRACE(c.wavelength);
        Bench b;
        add(b, probe(100, 200, 0, c.wavelength));
        add(b, element(Dichroic, 200, 200, 135));
        const int32_t right = add(b, detector(300, 200, 180));
        const int32_t top = add(b, detector(200, 300, -90));
        const TraceResult r = trace(b);
        EXPECT_NEAR(powerOn(r, top), c.reflected, 1e-12);
        EXPECT_NEAR(powerOn(r, right), c.transmitted, 1e-12);
        EXPECT_NEAR(r.absorbed, 1 - c.reflected - c.transmitted, 1e-12);
    }
}

TEST(Polarizer, MalusLawWithLeak) {
    for (const double axis : {0.0, 30.0, 60.0, 90.0, 135.0}) {
        SCOPED_TRACE(axis);
        Bench b;
        add(b, linearProbe(100, 200, 0, 0));
        Element pol = element(Polarizer, 200, 200, 0);
        pol.axisDeg = axis;
        add(b, pol);
        const int32_t det = add(b, detector(300, 200, 180));
        TraceSettings keepWeak;
        keepWeak.dropFraction = 0;  // the leak is far below the default
        const TraceResult r = trace(b, keepWeak);
        const double c = std::cos(axis * kDeg), s = std::sin(axis * kDeg);
        EXPECT_NEAR(powerOn(r, det), 0.9 * (c * c + 1e-4 * s * s), 1e-12);
        EXPECT_NEAR(balance(r), 0, 1e-12);
    }
}

TEST(Polarizer, ZeroTransmissionMakesNoChild) {
    Bench b;
    add(b, linearProbe(100, 200, 0, 0));
    Element pol = element(Polarizer, 200, 200, 0);
    pol.polT = 0;
    add(b, pol);
    const TraceResult r = trace(b);
    EXPECT_EQ(r.segments.size(), 1u);
    EXPECT_NEAR(r.absorbed, 1, 1e-12);
}

TEST(Polarizer, SeenFromBehindTheAxisAngleIsMirrored) {
    // Light crossing the polarizer against its axis meets 180 - axisDeg:
    // 30 deg light through a 30 deg polarizer turned round meets 150 deg.
    for (const double facing : {0.0, 180.0}) {
        Bench b;
        add(b, linearProbe(100, 200, 0, 30));
        Element pol = element(Polarizer, 200, 200, facing);
        pol.axisDeg = 30;
        pol.polT = 1;
        add(b, pol);
        const TraceResult r = trace(b);
        const double expected = facing == 0 ? 1.0 : std::pow(std::cos(120 * kDeg), 2) + 1e-4 * std::pow(std::sin(120 * kDeg), 2);
        EXPECT_NEAR(r.leftBench, expected, 1e-12) << facing;
    }
}

TEST(WavePlate, QuarterWaveAt45MakesCircularLight) {
    struct Case {
        double wavelength;
        double delta;  // retardance seen by the light
    };
    // At twice the design wavelength the plate is an eighth-wave plate.
    for (const Case c : {Case{532, std::numbers::pi / 2}, Case{1064, std::numbers::pi / 4}}) {
        SCOPED_TRACE(c.wavelength);
        Bench b;
        const int32_t src = add(b, linearProbe(100, 200, 0, 0, c.wavelength));
        Element wp = element(WavePlate, 200, 200, 0);
        wp.axisDeg = 45;
        wp.retardWaves = 0.25;
        wp.designWl = 532;
        add(b, wp);
        const int32_t det = add(b, detector(300, 200, 180));
        const TraceResult r = trace(b);
        ASSERT_EQ(r.detectorHits.at(det).size(), 1u);
        const DetectorHit& h = r.detectorHits.at(det)[0];
        EXPECT_NEAR(h.power, 1, 1e-12);  // a wave plate loses nothing
        const Light l = lightOf(h.jones, sourceCoherency(*findElement(b, src)));
        const double s0 = l.xx + l.yy;
        EXPECT_NEAR(s0, 1, 1e-12);
        EXPECT_NEAR(std::abs(2 * l.xy.imag() / s0), std::sin(c.delta), 1e-9);  // |s3|
        EXPECT_NEAR((l.xx - l.yy) / s0, std::cos(c.delta), 1e-9);              // s1
    }
}

TEST(Detector, FaceCollectsBackAbsorbs) {
    for (const double facing : {180.0, 0.0}) {
        SCOPED_TRACE(facing);
        Bench b;
        const int32_t src = add(b, probe(100, 205, 0));
        const int32_t det = add(b, detector(200, 200, facing));
        const TraceResult r = trace(b);
        const bool front = facing == 180;
        EXPECT_EQ(r.segments.size(), 1u);
        EXPECT_NEAR(r.onDetectors, front ? 1 : 0, 1e-12);
        EXPECT_NEAR(r.absorbed, front ? 0 : 1, 1e-12);
        const std::vector<DetectorHit>& hits = r.detectorHits.at(det);
        ASSERT_EQ(hits.size(), front ? 1u : 0u);
        if (front) {
            // Facing 180 deg, the across direction p points down.
            EXPECT_NEAR(hits[0].pos, -5, 1e-9);
            EXPECT_EQ(hits[0].sourceId, src);
            EXPECT_EQ(hits[0].sampleIndex, -1);
            EXPECT_NEAR(hits[0].opticalPath, 100, 1e-9);
            EXPECT_NEAR(hits[0].pathSlope, 0, 1e-12);
            EXPECT_NEAR(hits[0].powerPerWeight, 1, 1e-12);
        }
    }
}

TEST(Aperture, OpeningPassesRimBlocks) {
    for (const double y : {200.0, 210.0}) {
        SCOPED_TRACE(y);
        Bench b;
        add(b, probe(100, y, 0));
        Element ap = element(Aperture, 200, 200, 0);
        ap.opening = 5;
        add(b, ap);
        const TraceResult r = trace(b);
        EXPECT_NEAR(r.leftBench, y == 200 ? 1 : 0, 1e-12);
        EXPECT_NEAR(r.absorbed, y == 200 ? 0 : 1, 1e-12);
    }
}
