/*
 * Feeds normalizeElement out-of-range, non-finite and mutually inconsistent values and checks the
 * repaired record. Some rules hold for any type and others belong to one type, so each test picks
 * its type with ofType and leaves the remaining fields at their defaults. The last test turns to
 * lensCurvatures, mirrorSurface and conicSag, the surface functions behind the radius and
 * edge-thickness limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/element.h"
#include "model/normalize.h"

namespace {

Element ofType(int32_t type) {
    Element e;
    e.type = type;
    return e;
}

// The argument is taken by value, so the caller's element keeps its raw values and can be altered
// and normalized again.
Element normalized(Element e) {
    normalizeElement(e);
    return e;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Normalize, AngleLiesInHalfOpenRange) {
    // The range is (-180, 180]: 540 - 360 gives 180, 190 - 360 gives -170, and -180 itself moves
    // to 180. An angle that is not finite becomes 0.
    const struct {
        double in, out;
    } cases[] = {{540, 180},       {-180, 180}, {190, -170}, {-540, 180}, {720.5, 0.5},
                 {kNaN, 0},        {kInf, 0},   {-kInf, 0},
                 // prints as -180 and would read back as +180
                 {-179.99999999999, 180}};
    for (const auto& c : cases) {
        Element e = ofType(Mirror);
        e.angle = c.in;
        EXPECT_DOUBLE_EQ(normalized(e).angle, c.out) << c.in;
    }
    Element e = ofType(Mirror);
    // This is 1e-7 away from -180 and stays as it is, while the last case above, 1e-11 away, moves
    // to 180. The snapping distance lies between the two.
    e.angle = -179.9999999;
    EXPECT_DOUBLE_EQ(normalized(e).angle, -179.9999999);
}

// Position, size and piston are repaired for any type: non-finite coordinates become 0, size stops
// at 500 and piston at -10000. Finite values in fields that belong to particular types pass
// through when the type is unknown.
TEST(Normalize, CommonFieldsApplyEvenToUnknownTypes) {
    Element e = ofType(42);
    e.x = kNaN;
    e.y = -kInf;
    e.size = 1000;
    e.piston_um = -1e9;
    e.wavelength = 5;  // no rule of its own for an unknown type
    e.rays = -3;
    e.splitLoss = 7;
    e = normalized(e);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.size, 500);
    EXPECT_EQ(e.piston_um, -10000);
    EXPECT_EQ(e.wavelength, 5);
    EXPECT_EQ(e.rays, -3);
    EXPECT_EQ(e.splitLoss, 7);
}

// A layout file can carry "nan" and "inf" in any field; none may survive.
TEST(Normalize, NoFieldStaysNonFiniteForAnyType) {
    for (double bad : {kNaN, kInf, -kInf}) {
        for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42}) {
            Element e = ofType(type);
            // Shape 4 is a mirror that uses its own conic field, whereas a parabola ignores it.
            e.mShape = 4;
            e.lines = {bad, 500};
            e.bands = {{bad, bad}};
            // The pointers refer to members of e, so the element has to be normalized in place.
            // The by-value helper would repair a copy and leave these on the bad values.
            double* fields[] = {&e.x,          &e.y,        &e.angle,      &e.size,       &e.piston_um,
                                &e.wavelength, &e.bbMin,    &e.bbMax,      &e.colorTemp,  &e.power_mW,
                                &e.spreadDeg,  &e.divergence_mrad, &e.roc, &e.conic,     &e.reflectivity,
                                &e.r1,         &e.r2,       &e.thickness,  &e.nd,         &e.vd,
                                &e.nodal1,     &e.nodal2,   &e.surfT,      &e.linesPerMm, &e.splitR,
                                &e.splitLoss,  &e.bandR,    &e.passT,      &e.responsivity, &e.opening,
                                &e.polAngle,   &e.coherenceLen, &e.axisDeg, &e.polT,      &e.extinction,
                                &e.retardWaves, &e.designWl, &e.eff[0],    &e.eff[1],     &e.eff[2],
                                &e.eff[3]};
            for (double* f : fields) *f = bad;
            normalizeElement(e);
            for (double* f : fields) EXPECT_TRUE(std::isfinite(*f)) << "type " << type << " value " << bad;
            EXPECT_TRUE(std::isfinite(e.lines[0]));
            EXPECT_TRUE(std::isfinite(e.bands[0].first) && std::isfinite(e.bands[0].second));
        }
    }
}

// Size and surfT land on their lower bounds, 0.1 and 0. The nodal distance has no bounds and
// becomes 0, and the power, which a lens does not use, returns to its default of 1 mW.
TEST(Normalize, NaNTakesTheLowerBoundAndUnusedFieldsTheirDefault) {
    Element lens = ofType(Lens);
    lens.size = kNaN;
    lens.surfT = kNaN;
    lens.nodal1 = kNaN;  // no range of its own
    lens.power_mW = kInf;  // a source field on a lens
    lens = normalized(lens);
    EXPECT_DOUBLE_EQ(lens.size, 0.1);
    EXPECT_EQ(lens.surfT, 0);
    EXPECT_EQ(lens.nodal1, 0);
    EXPECT_EQ(lens.power_mW, 1);
}

TEST(Normalize, LensRadiusFloorAndEdgeThickness) {
    Element e = ofType(Lens);
    // The floor is 1.02 times the semi-diameter: 1.02 * 25 = 25.5. A smaller radius could hardly
    // span the aperture.
    e.size = 50;
    e.r1 = 20;
    EXPECT_DOUBLE_EQ(normalized(e).r1, 25.5);

    Element std = ofType(Lens);  // 25.4 mm N-BK7, r 100, 5 mm
    // Each face sags about 0.81 mm at 12.7 mm from the axis, so 5 - 2 * 0.81 leaves 3.38. That is
    // above the 0.5 mm minimum, and nothing changes.
    EXPECT_NEAR(lensEdgeThickness(std), 3.38, 0.005);
    const Element kept = normalized(std);
    EXPECT_EQ(kept.thickness, 5);
    EXPECT_EQ(kept.r1, 100);

    Element steep = ofType(Lens);
    // 13 is just above the radius floor of 12.954, so the radii stay. Each face sags about 10.22
    // mm, which would make the edge negative, so the thickness grows to about 20.95 to leave 0.5
    // at the rim.
    steep.r1 = steep.r2 = 13;
    steep.thickness = 0.1;
    steep = normalized(steep);
    EXPECT_GT(steep.thickness, 0.1);
    EXPECT_NEAR(lensEdgeThickness(steep), 0.5, 1e-9);

    // Growth stops at the 200 mm ceiling.
    Element huge = ofType(Lens);
    // Faces this steep sag about 205 mm each, far more than the allowed thickness can make up for,
    // so the ceiling wins over the minimum edge.
    huge.size = 500;
    huge.r1 = huge.r2 = 255;
    huge.thickness = 200;
    EXPECT_EQ(normalized(huge).thickness, 200);
}

TEST(Normalize, CatalogueGlassOverwritesIndexExceptCustom) {
    Element e = ofType(Lens);
    // For a listed glass the index and dispersion come from the catalogue, whatever the record
    // held.
    e.material = 2;
    e.nd = 3;
    e.vd = 100;
    e = normalized(e);
    EXPECT_EQ(e.nd, 1.78472);
    EXPECT_EQ(e.vd, 25.68);

    Element custom = ofType(Lens);
    // The custom glass keeps the record's own numbers, limited to their ranges: 9 becomes 4 and 1
    // becomes 5.
    custom.material = 99;  // clamps to the custom glass
    custom.nd = 9;
    custom.vd = 1;
    custom = normalized(custom);
    EXPECT_EQ(custom.material, 8);
    EXPECT_EQ(custom.nd, 4);
    EXPECT_EQ(custom.vd, 5);

    // The material field is an index into this list, so the order of the glasses is part of the
    // meaning of a stored element. The custom glass has to stay last for the clamp above to reach
    // it.
    const auto& glasses = glassCatalogue();
    ASSERT_EQ(glasses.size(), 9u);
    EXPECT_EQ(glasses[0].name, "N-BK7");
    EXPECT_EQ(glasses[6].name, "PMMA (acrylic)");
    EXPECT_EQ(glasses[8].name, "Custom");
}

TEST(Normalize, MirrorConicAndRadiusFloor) {
    Element hyp = ofType(Mirror);
    hyp.mShape = 3;
    // A hyperbola needs a conic constant below -1, so the boundary value is pushed just past it.
    hyp.conic = -1;
    EXPECT_DOUBLE_EQ(normalized(hyp).conic, -1.001);

    // Had the 30 been used, the floor would be about 1420 mm.
    Element para = ofType(Mirror);  // k = -1: no floor but 1 mm
    para.mShape = 2;
    para.size = 500;
    para.roc = 0.2;
    para.conic = 30;  // ignored by the parabola
    EXPECT_EQ(normalized(para).roc, 1);

    // A surface with conic constant k reaches out to roc / sqrt(1 + k), so the floor is 1.02 h
    // sqrt(1 + k). A sphere has k = 0, which gives 1.02 * 25 = 25.5.
    Element sph = ofType(Mirror);
    sph.mShape = 1;
    sph.size = 50;
    sph.roc = 10;
    EXPECT_DOUBLE_EQ(normalized(sph).roc, 25.5);

    Element conic = ofType(Mirror);  // k = 3: floor 1.02 h * 2
    conic.mShape = 4;
    conic.conic = 3;
    conic.size = 50;
    conic.roc = 10;
    EXPECT_DOUBLE_EQ(normalized(conic).roc, 51);
}

TEST(Normalize, GratingEnergyRuleCountsAllOrders) {
    Element g = ofType(Grating);
    // Order 0 counts once and the others twice, for their two sides: 0.5 + 2 * (0.3 + 0.2 + 0.1) =
    // 1.7. A sum above 1 divides all four by it, which keeps their ratios.
    g.eff[0] = 0.5, g.eff[1] = 0.3, g.eff[2] = 0.2, g.eff[3] = 0.1;
    g.maxOrder = 1;  // all four are counted anyway
    g = normalized(g);
    EXPECT_NEAR(g.eff[0], 0.5 / 1.7, 1e-12);
    EXPECT_NEAR(g.eff[1], 0.3 / 1.7, 1e-12);
    EXPECT_NEAR(g.eff[3], 0.1 / 1.7, 1e-12);

    Element low = ofType(Grating);  // S = 0.87: untouched
    low.maxOrder = 9;
    low = normalized(low);
    EXPECT_EQ(low.eff[0], 0.15);
    EXPECT_EQ(low.maxOrder, 3);
}

TEST(Normalize, TypeRules) {
    Element d = ofType(Dichroic);
    // The ends of a band are put in ascending order and limited to 200 to 2000. A band wholly
    // outside collapses to zero width at the limit instead of being dropped.
    d.bands = {{700, 300}, {100, 150}, {1900, 5000}};
    d = normalized(d);
    EXPECT_EQ(d.bands[0], std::make_pair(300.0, 700.0));
    EXPECT_EQ(d.bands[1], std::make_pair(200.0, 200.0));
    EXPECT_EQ(d.bands[2], std::make_pair(1900.0, 2000.0));

    Element s = ofType(BeamSplitter);
    // The reflected share has priority, and the loss is cut to what remains: 1 - 0.7 = 0.3.
    s.splitR = 0.7;
    s.splitLoss = 0.5;
    EXPECT_NEAR(normalized(s).splitLoss, 0.3, 1e-15);

    Element src = ofType(Source);
    // The lower end stays at 2000 and the upper end is raised to keep it at least 1 above, even
    // though that passes 2000.
    src.bbMin = 2000;
    src.bbMax = 100;
    // An unknown spectrum kind falls back to 0 and is not clamped to the highest known one.
    src.specKind = 7;
    src.polKind = -1;
    src.rays = 0;
    src.lines = {100, 3000};
    src = normalized(src);
    EXPECT_EQ(src.bbMax, 2001);
    EXPECT_EQ(src.specKind, 0);
    EXPECT_EQ(src.polKind, 0);
    EXPECT_EQ(src.rays, 1);
    EXPECT_EQ(src.lines, (std::vector<double>{200, 2000}));

    Element ap = ofType(Aperture);
    // An opening cannot be wider than the element that holds it.
    ap.size = 4;
    ap.opening = 9;
    EXPECT_EQ(normalized(ap).opening, 4);

    Element det = ofType(Detector);
    det.pixels = 1;
    EXPECT_EQ(normalized(det).pixels, 8);
}

TEST(SurfaceShapes, CurvatureSignsAndSag) {
    // With radii 100 and 50 the magnitudes are 0.01 and 0.02, and the shape supplies the signs. A
    // biconvex lens has opposite signs, a meniscus equal ones, and the plano shapes a flat rear
    // face. Shape 9 is treated like the meniscus.
    const struct {
        int shape;
        double c1, c2;
    } cases[] = {{0, 0.01, -0.02}, {1, -0.01, 0.02}, {2, 0.01, 0}, {3, -0.01, 0}, {4, 0.01, 0.02}, {9, 0.01, 0.02}};
    for (const auto& c : cases) {
        Element e = ofType(Lens);
        e.lShape = c.shape;
        e.r1 = 100;
        e.r2 = 50;
        double c1 = 0, c2 = 0;
        // The return value is the front radius, and the curvatures come back through the two
        // reference arguments.
        EXPECT_EQ(lensCurvatures(e, c1, c2), 100);
        EXPECT_DOUBLE_EQ(c1, c.c1) << c.shape;
        EXPECT_DOUBLE_EQ(c2, c.c2) << c.shape;
    }
    Element zero = ofType(Lens);
    // A zero radius is raised to 1e-6, so that its reciprocal stays finite.
    zero.r1 = 0;
    double c1 = 0, c2 = 0;
    EXPECT_EQ(lensCurvatures(zero, c1, c2), 1e-6);

    Element m = ofType(Mirror);
    m.mShape = 2;
    m.concave = false;
    m.roc = 200;
    // The conic constant is an output, so the 5 must be overwritten: -1 for the parabola and 0 for
    // the flat mirror. The curvature of a convex mirror is negative, here -1/200.
    double k = 5;
    EXPECT_DOUBLE_EQ(mirrorSurface(m, k), -0.005);
    EXPECT_EQ(k, -1);
    m.mShape = 0;
    EXPECT_EQ(mirrorSurface(m, k), 0);
    EXPECT_EQ(k, 0);

    // A flat face must give 0 although its radius, 1/c, would be infinite.
    EXPECT_EQ(conicSag(0, 0, 10), 0);
    // The expected value is the sphere's R - sqrt(R^2 - r^2) with R = 100 and r = 10, about 0.501.
    EXPECT_NEAR(conicSag(0.01, 0, 10), 100 - std::sqrt(100.0 * 100 - 100), 1e-12);
    // Beyond the sphere's reach the sag holds its rim value c r^2.
    EXPECT_DOUBLE_EQ(conicSag(0.1, 0, 20), 40);
}
