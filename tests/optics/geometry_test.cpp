/*
 * Checks lens focal data, element placement, body outlines and the focal-length solver. Axial
 * positions on a lens are measured from the body centre, so the faces of the 5 mm test lens have
 * their vertices at -2.5 and 2.5. The parts build on one another: lensData gives the nodal points,
 * bodyCentre shifts the body by them according to the anchor, and setFocalLength is judged by
 * passing its result back through lensData at the reference wavelength.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/element.h"
#include "model/normalize.h"
#include "optics/geometry.h"

namespace {

// Built from one default record: GCC 12 warns falsely about the inlined
// default band list of every freshly constructed Element.
Element ofType(int type) {
    static const Element fresh;
    Element e = fresh;
    e.type = type;
    return e;
}

// 25.4 mm N-BK7 lens, r1 = r2 = 100 mm, 5 mm thick.
Element lens(int shape = 0) {
    // Radii, thickness, size and glass are the defaults of Element, so changing a default moves
    // the numbers expected below. The centre is away from the origin so that a lost offset shows.
    Element e = ofType(Lens);
    e.lShape = shape;
    e.x = 100;
    e.y = 80;
    return e;
}

}  // namespace

TEST(LensData, BiconvexExample) {
    const LensData d = lensData(lens(0), referenceWavelength);
    // The lensmaker's equation gives 1/f = 0.5168 * (2/100 - 0.5168 * 5 / (1.5168 * 100^2)) =
    // 0.010248, hence 97.58.
    EXPECT_NEAR(d.efl, 97.58, 0.005);
    EXPECT_NEAR(d.bfl, 95.92, 0.005);
    EXPECT_NEAR(d.ffl, d.bfl, 1e-9);  // symmetric lens
    EXPECT_NEAR(d.principalFront, -0.838, 0.0005);
    EXPECT_NEAR(d.principalRear, 0.838, 0.0005);
    EXPECT_DOUBLE_EQ(d.nodalFront, d.principalFront);
    EXPECT_DOUBLE_EQ(d.nodalRear, d.principalRear);
    EXPECT_NEAR(d.edgeThickness, 3.38, 0.005);
    EXPECT_NEAR(d.glassIndex, 1.5168, 1e-12);
    // Principal planes to foci: H' + bfl from the rear vertex equals efl.
    EXPECT_NEAR(2.5 + d.bfl - d.principalRear, d.efl, 1e-9);
}

TEST(LensData, PlanoConvexHasItsFrontPrincipalPlaneAtTheVertex) {
    const LensData d = lensData(lens(2), referenceWavelength);
    // With a flat rear face the thickness drops out of the power: 100 / 0.5168 = 193.50. The back
    // focal length is shorter by 5 / 1.5168 = 3.30.
    EXPECT_NEAR(d.efl, 193.50, 0.005);
    EXPECT_NEAR(d.bfl, 190.20, 0.005);
    EXPECT_NEAR(d.bfl, d.efl - 5 / d.glassIndex, 1e-9);
    EXPECT_NEAR(d.ffl, d.efl, 1e-9);
    EXPECT_NEAR(d.principalFront, -2.5, 1e-12);
}

TEST(LensData, DivergingShapesHaveNegativeFocalLength) {
    for (int shape : {1, 3}) EXPECT_LT(lensData(lens(shape), referenceWavelength).efl, 0) << shape;
}

TEST(LensData, AfocalMeniscus) {
    Element e = lens(4);
    const double n = 1.5168;
    // The power vanishes when r1 - r2 = (n - 1) d / n, here 1.704 mm. Rounding may leave a tiny
    // remainder, and the result must still be a positive infinity. The principal planes then sit
    // at the vertices, so that they stay finite.
    e.r2 = e.r1 - (n - 1) * e.thickness / n;  // zero power at the d line
    const LensData d = lensData(e, referenceWavelength);
    EXPECT_TRUE(std::isinf(d.efl) && d.efl > 0);
    EXPECT_TRUE(std::isinf(d.bfl) && d.bfl > 0);
    EXPECT_TRUE(std::isinf(d.ffl) && d.ffl > 0);
    EXPECT_DOUBLE_EQ(d.principalFront, -2.5);
    EXPECT_DOUBLE_EQ(d.principalRear, 2.5);
    // Away from the d line the same lens has a small but finite power.
    EXPECT_TRUE(std::isfinite(lensData(e, 450).efl));
}

TEST(LensData, FollowsTheWavelength) {
    const Element e = lens(0);
    // These are the hydrogen F and C lines. The index is higher in the blue, which shortens the
    // focal length, while the edge thickness is pure geometry and does not depend on wavelength.
    const LensData blue = lensData(e, 486.13);
    const LensData red = lensData(e, 656.27);
    EXPECT_GT(blue.glassIndex, red.glassIndex);
    EXPECT_LT(blue.efl, red.efl);
    EXPECT_DOUBLE_EQ(blue.edgeThickness, red.edgeThickness);
}

TEST(LensData, ManualNodalPointsReplaceThePrincipalOnes) {
    Element e = lens(0);
    e.manualNodal = true;
    // Manual values replace just the nodal points, and the principal planes are still calculated
    // from the lens.
    e.nodal1 = 3;
    e.nodal2 = -4;
    const LensData d = lensData(e, referenceWavelength);
    EXPECT_DOUBLE_EQ(d.nodalFront, 3);
    EXPECT_DOUBLE_EQ(d.nodalRear, -4);
    EXPECT_NEAR(d.principalFront, -0.838, 0.0005);

    // Manual distances that are not finite count as 0, the body centre, which keeps them out of
    // the placement of the body.
    e.nodal1 = std::nan("");
    e.nodal2 = INFINITY;
    const LensData bad = lensData(e, referenceWavelength);
    EXPECT_EQ(bad.nodalFront, 0);
    EXPECT_EQ(bad.nodalRear, 0);
}

TEST(ElementFrame, BodyCentreByAnchorAndPiston) {
    struct Case {
        const char* what;
        int type, anchor;
        double piston_um;
        double along;  // expected offset of the body centre from (x, y) along the axis
    };
    // The nodal points of this shape lie at -2.5 and about -0.80, so the two anchors give clearly
    // different offsets. With the rear one and a piston of -250 um the body moves 0.80 - 0.25 =
    // 0.55 mm along the axis.
    const double nf = lensData(lens(2), referenceWavelength).nodalFront;
    const double nr = lensData(lens(2), referenceWavelength).nodalRear;
    const Case cases[] = {
        {"lens centre", Lens, 0, 0, 0},
        {"lens centre with piston", Lens, 0, 1500, 1.5},
        {"front nodal point", Lens, 1, 0, -nf},
        {"rear nodal point with piston", Lens, 2, -250, -nr - 0.25},
        {"mirror ignores anchor", Mirror, 2, 700, 0.7},
    };
    for (const Case& c : cases) {
        Element e = lens(2);
        // The mirror case is this same lens record with another type. Its anchor of 2 is ignored,
        // which leaves the 0.7 mm of piston.
        e.type = c.type;
        e.anchor = c.anchor;
        e.piston_um = c.piston_um;
        // At 30 degrees both axis components are nonzero and unequal, so swapping x and y would
        // fail.
        e.angle = 30;
        const double ax = std::cos(M_PI / 6), ay = std::sin(M_PI / 6);
        const BenchVec centre = bodyCentre(e);
        EXPECT_NEAR(centre.x, 100 + c.along * ax, 1e-12) << c.what;
        EXPECT_NEAR(centre.y, 80 + c.along * ay, 1e-12) << c.what;
        const BenchVec piston = pistonOffset(e);
        EXPECT_NEAR(piston.x, c.piston_um * 0.001 * ax, 1e-12) << c.what;
        EXPECT_NEAR(piston.y, c.piston_um * 0.001 * ay, 1e-12) << c.what;
    }
    EXPECT_GT(std::abs(nr), 0.1);  // the plano-convex lens really has a shifted nodal point

    // A front nodal point set 4 mm ahead of the centre puts the body 4 mm behind (x, y).
    Element manual = lens(0);
    manual.manualNodal = true;
    manual.nodal1 = 4;
    manual.anchor = 1;
    EXPECT_NEAR(bodyCentre(manual).x, 96, 1e-12);
    EXPECT_NEAR(bodyCentre(manual).y, 80, 1e-12);
}

TEST(ElementFrame, LocalCoordinatesRoundTrip) {
    Element e = lens(0);
    e.angle = 120;
    e.anchor = 1;
    e.piston_um = 300;
    const ElementAxes a = elementAxes(e);
    EXPECT_NEAR(a.px, -a.ay, 1e-15);  // across = axis turned 90 degrees counter-clockwise
    EXPECT_NEAR(a.py, a.ax, 1e-15);
    // The two coordinates differ in size and sign, so a swapped or mirrored axis cannot cancel
    // out. The way back has to undo the rotation, the anchor shift and the piston.
    const BenchVec w = localToWorld(e, 7, -3);
    const BenchVec uv = worldToLocal(e, w.x, w.y);
    EXPECT_NEAR(uv.x, 7, 1e-12);
    EXPECT_NEAR(uv.y, -3, 1e-12);
    // The local origin is the body centre, which here differs from the element's (x, y).
    const BenchVec origin = localToWorld(e, 0, 0);
    EXPECT_NEAR(origin.x, bodyCentre(e).x, 1e-12);
    EXPECT_NEAR(origin.y, bodyCentre(e).y, 1e-12);
}

TEST(BodyExtent, ByType) {
    struct Case {
        const char* what;
        Element e;
        double uMin, uMax, halfWidth;
    };
    // The element is passed by value, so the shared base records below stay unchanged from case to
    // case.
    auto with = [](Element e, auto change) {
        change(e);
        return e;
    };
    const double h = 12.7;
    // Sag of a 200 mm sphere and of a 100 mm sphere at 12.7 mm.
    const double sMirror = (1.0 / 200) * h * h / (1 + std::sqrt(1 - h * h / (200.0 * 200.0)));
    // The sags are about 0.404 mm for the mirror and 0.810 mm for the lens.
    const double sLens = (1.0 / 100) * h * h / (1 + std::sqrt(1 - h * h / (100.0 * 100.0)));
    Element source = ofType(Source);
    Element mirror = ofType(Mirror);
    Element grating = ofType(Grating);
    Element splitter = ofType(BeamSplitter);
    // The extent has to cover the rim as well as the vertex. A biconcave rim stands out beyond its
    // vertices, from -3.31 to 3.31, while a biconvex lens ends at its vertices. A convex mirror's
    // rim falls back behind the vertex, which moves the rear limit to -4.40. The thin laser would
    // have a half width of 1 + 2 = 3 and is held at 8.
    const Case cases[] = {
        {"point source", with(source, [](Element& e) { e.srcKind = 0; }), -5, 5, 5},
        {"diffuse source", with(source, [](Element& e) { e.srcKind = 1; }), -4, 0, h},
        {"laser", with(source, [](Element& e) { e.srcKind = 2; }), -40, 0, h + 2},
        {"thin laser", with(source, [](Element& e) { e.srcKind = 2, e.size = 2; }), -40, 0, 8},
        {"collimated beam", with(source, [](Element& e) { e.srcKind = 3; }), -22, 0, h + 3},
        {"unknown source kind", with(source, [](Element& e) { e.srcKind = 9; }), -22, 0, h + 3},
        {"flat mirror", mirror, -4, 0, h},
        {"concave mirror", with(mirror, [](Element& e) { e.mShape = 1; }), -4, sMirror, h},
        {"convex mirror", with(mirror, [](Element& e) { e.mShape = 1, e.concave = false; }), -sMirror - 4, 0, h},
        {"biconvex lens", lens(0), -2.5, 2.5, h},
        {"biconcave lens", lens(1), -2.5 - sLens, 2.5 + sLens, h},
        {"meniscus lens", lens(4), -2.5, 2.5 + sLens, h},
        {"reflection grating", with(grating, [](Element& e) { e.gratingReflective = true; }), -4, 1, h},
        {"transmission grating", grating, -1, 1, h},
        {"cube splitter", with(splitter, [](Element& e) { e.cube = true, e.size = 30; }), -15, 15, 15},
        {"plate splitter", splitter, -1, 1, h},
        {"detector", ofType(Detector), -7, 0, h + 2},
        {"beam block", ofType(BeamBlock), -2, 2, h},
        {"polarizer", ofType(Polarizer), -1.5, 1.5, h},
        {"wave plate", ofType(WavePlate), -1.5, 1.5, h},
        {"dichroic", ofType(Dichroic), -1, 1, h},
        {"aperture", ofType(Aperture), -1, 1, h},
    };
    for (const Case& c : cases) {
        double uMin = 0, uMax = 0, halfWidth = 0;
        bodyExtent(c.e, uMin, uMax, halfWidth);
        EXPECT_NEAR(uMin, c.uMin, 1e-9) << c.what;
        EXPECT_NEAR(uMax, c.uMax, 1e-9) << c.what;
        EXPECT_NEAR(halfWidth, c.halfWidth, 1e-9) << c.what;
    }
}

TEST(SetFocalLength, ReachesTheTargetWithTheShapesSign) {
    struct Case {
        const char* what;
        int shape;
        double target, expected;
    };
    // The target supplies the magnitude and the shape the sign, so -150 on a biconvex lens gives
    // 150 and 50 on a biconcave one gives -50. These targets need radii well above the 12.954 mm
    // floor, so no clamping disturbs the result.
    const Case cases[] = {
        {"biconvex", 0, 50, 50},
        {"biconvex, negative target", 0, -150, 150},
        {"biconcave aims at a diverging lens", 1, 50, -50},
        {"plano-convex", 2, 300, 300},
        {"plano-concave", 3, 80, -80},
    };
    for (const Case& c : cases) {
        Element e = lens(c.shape);
        setFocalLength(e, c.target);
        EXPECT_NEAR(lensData(e, referenceWavelength).efl, c.expected, 1e-6) << c.what;
        EXPECT_DOUBLE_EQ(e.thickness, 5) << c.what;
        if (c.shape == 0 || c.shape == 1) {
            EXPECT_NEAR(e.r1, e.r2, 1e-9) << c.what;  // shape kept
        }
    }
}

TEST(SetFocalLength, MeniscusKeepsItsSignAndAnAfocalLensIsRecovered) {
    Element negative = lens(4);
    // A meniscus can converge or diverge, so its sign comes from its present power and not from
    // its shape number: a target of 120 gives -120.
    negative.r1 = 200;
    negative.r2 = 100;  // rear face stronger: diverging
    ASSERT_LT(lensData(negative, referenceWavelength).efl, 0);
    setFocalLength(negative, 120);
    EXPECT_NEAR(lensData(negative, referenceWavelength).efl, -120, 1e-6);

    Element afocal = lens(4);
    // This is the zero-power condition again. An infinite focal length has no usable ratio to the
    // target and no sign to keep, yet the lens must end at +400.
    afocal.r2 = afocal.r1 - 0.5168 * 5 / 1.5168;
    ASSERT_TRUE(std::isinf(lensData(afocal, referenceWavelength).efl));
    setFocalLength(afocal, 400);
    EXPECT_NEAR(lensData(afocal, referenceWavelength).efl, 400, 1e-6);
}

TEST(SetFocalLength, IgnoresZeroBadTargetsAndOtherElements) {
    // No change of radii can answer these targets, so the lens must come back exactly as it was.
    for (double target : {0.0, std::nan(""), double(INFINITY)}) {
        Element e = lens(0);
        setFocalLength(e, target);
        EXPECT_DOUBLE_EQ(e.r1, 100) << target;
        EXPECT_DOUBLE_EQ(e.r2, 100) << target;
    }
    Element mirror = ofType(Mirror);
    // The radius is a lens field, and the value 42 shows that a mirror's copy of it is left alone.
    mirror.r1 = 42;
    setFocalLength(mirror, 50);
    EXPECT_DOUBLE_EQ(mirror.r1, 42);
}

TEST(SetFocalLength, UnreachableTargetIsClampedByNormalization) {
    Element e = lens(0);
    // A thin biconvex lens would need radii near 2 * 0.5168 * 5 = 5.2 mm. They stop at 1.02 * 12.7
    // = 12.954, the thickness leaves at least the 0.5 mm edge, and the focal length stays longer
    // than requested.
    setFocalLength(e, 5);  // would need radii far below the semi-diameter
    EXPECT_NEAR(e.r1, 1.02 * 12.7, 1e-9);
    EXPECT_NEAR(e.r2, 1.02 * 12.7, 1e-9);
    EXPECT_GE(lensEdgeThickness(e), 0.5 - 1e-9);
    EXPECT_GT(lensData(e, referenceWavelength).efl, 5);
}
