/*
 * Checks the geometry that buildElementSymbol produces as plain data, without drawing it. A test
 * sets up an element, builds its symbol under a known view, and picks primitives out by colour,
 * line width or their place in the list. A primitive refers to its points by index, so those are
 * looked up in the same geometry and, where millimetres matter, mapped back into the element's
 * frame. Expected positions come from the optics functions or from worked figures in the case
 * tables, so symbol and ray model are held to the same surfaces, nodal points and foci.
 */
#include "ui/element_symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "ui/colours.h"

namespace {

// A view in which an element at the origin with angle 0 maps its local
// (u, v) millimetres to screen (100 + 2u, 100 - 2v).
const BenchView kView{0, 0, 200, 200, 0, 0, 2};

// A point in the element's own frame in millimetres: u runs across the face, v along it.
struct Local {
    double u, v;
};
// Inverts the kView mapping, so screen (92, 100) gives u = -4, v = 0. The centre and the scale of
// 2 are fixed here: the result holds only for an element at the origin with angle 0, and at
// another pixelsPerMm it must be rescaled.
Local toLocal(ImVec2 s) { return {(s.x - 100) / 2.0, (100 - s.y) / 2.0}; }

// The type is set before normalizing, so that normalizeElement already sees which kind of element
// it handles.
Element makeElement(int32_t type) {
    Element e;
    e.type = type;
    normalizeElement(e);
    return e;
}

// Starts from an empty geometry on each call, so counts and point indices belong to this symbol
// alone. Style flags combine with |, and 0 is the plain symbol.
SymbolGeometry build(const Element& e, int32_t style = 0, const BenchView& view = kView) {
    SymbolGeometry g;
    buildElementSymbol(g, view, e, style);
    return g;
}

// Matches the whole packed colour, alpha included, so a faded primitive is not found under its
// full colour. Drawing order is kept, and the copies still index into the points of g.
std::vector<SymbolPrim> primsOfColour(const SymbolGeometry& g, ImU32 colour) {
    std::vector<SymbolPrim> out;
    for (const SymbolPrim& p : g.prims)
        if (p.colour == colour) out.push_back(p);
    return out;
}

// Uses ImGui's own shift, so the result does not depend on the channel order ImU32 is built with.
uint32_t alphaOf(ImU32 c) { return (c >> IM_COL32_A_SHIFT) & 0xFF; }

TEST(ElementSymbols, FlatMirrorHasAStraightFaceAndItsBackAtMinusFour) {
    Element m = makeElement(Mirror);
    m.mShape = 0;
    const SymbolGeometry g = build(m, SymbolSelected);
    const auto body = primsOfColour(g, colours::mirrorBackFill);
    ASSERT_EQ(body.size(), 1u);
    // The outline is 25 points along the face followed by the two back corners at indices 25 and
    // 26; the index arithmetic here and in the curved test relies on that order.
    ASSERT_EQ(body[0].count, 27);
    for (int i = 0; i < 25; ++i) EXPECT_NEAR(toLocal(g.points[size_t(body[0].first + i)]).u, 0, 1e-4);
    EXPECT_NEAR(toLocal(g.points[size_t(body[0].first + 25)]).u, -4, 1e-4);
    EXPECT_NEAR(toLocal(g.points[size_t(body[0].first + 26)]).u, -4, 1e-4);
    // No focus marker for a flat mirror, even selected.
    EXPECT_TRUE(primsOfColour(g, colours::accent).empty());
}

// The back lies 4 mm behind whichever is further back, the vertex or the rim. With R = 100 and a
// half height of 25 the sag is about 25 x 25 / 200 = 3.1 mm, so a concave mirror keeps its back at
// -4 while a convex one has it near -7.1.
TEST(ElementSymbols, CurvedMirrorBackFollowsTheRimSag) {
    for (bool concave : {true, false}) {
        SCOPED_TRACE(concave ? "concave" : "convex");
        Element m = makeElement(Mirror);
        m.mShape = 1;
        m.concave = concave;
        m.roc = 100;
        m.size = 50;
        normalizeElement(m);
        double k = 0;
        const double c = mirrorSurface(m, k);
        // 25 is half the mirror size set above, so this is the sag at the rim.
        const double rimSag = conicSag(c, k, 25);
        const SymbolGeometry g = build(m, SymbolSelected);
        const auto body = primsOfColour(g, colours::mirrorBackFill);
        ASSERT_EQ(body.size(), 1u);
        const double back = toLocal(g.points[size_t(body[0].first + 25)]).u;
        if (concave) {
            EXPECT_GT(rimSag, 0);
            EXPECT_NEAR(back, -4, 1e-4);
        } else {
            // Makes sure the sag is large enough that a back left at -4 could not pass the next
            // check.
            EXPECT_LT(rimSag, -3);
            EXPECT_NEAR(back, rimSag - 4, 1e-4);
        }
        // The rim points of the face lie on the conic.
        EXPECT_NEAR(toLocal(g.points[size_t(body[0].first)]).u, rimSag, 1e-4);
        // Selected and curved: a focus cross R/2 in front of the vertex.
        const auto marks = primsOfColour(g, colours::accent);
        // The cross is two strokes. The midpoint of the first is its centre whichever way the
        // stroke runs, and the signed curvature c puts the expected focus behind the vertex for a
        // convex mirror.
        ASSERT_EQ(marks.size(), 2u);
        const Local a = toLocal(g.points[size_t(marks[0].first)]);
        const Local b = toLocal(g.points[size_t(marks[0].first + 1)]);
        EXPECT_NEAR((a.u + b.u) / 2, 0.5 / c, 1e-3);
    }
}

// A full circle gets eight spokes 45 degrees apart, and 359.95 already counts as full. A narrower
// spread gets three: the middle and both edges, so 300 gives -150, 0 and 150.
TEST(ElementSymbols, PointSourceSpokesFollowTheSpread) {
    const struct {
        double spread;
        std::vector<double> anglesDeg;
    } cases[] = {
        {360, {0, 45, 90, 135, 180, -135, -90, -45}},
        {359.95, {0, 45, 90, 135, 180, -135, -90, -45}},
        {300, {-150, 0, 150}},
        {20, {-10, 0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spread);
        Element s = makeElement(Source);
        s.srcKind = 0;
        s.spreadDeg = c.spread;
        const SymbolGeometry g = build(s);
        std::vector<double> seen;
        for (const SymbolPrim& p : g.prims) {
            // Width 1.4 is what tells the spokes from the symbol's other lines; changing it in the
            // builder leaves this list empty.
            if (p.kind != SymbolPrimKind::Polyline || p.width != 1.4f) continue;
            const Local a = toLocal(g.points[size_t(p.first)]);
            const Local b = toLocal(g.points[size_t(p.first + 1)]);
            EXPECT_NEAR(std::hypot(a.u, a.v), 6.5, 1e-3);
            EXPECT_NEAR(std::hypot(b.u, b.v), 11, 1e-3);
            seen.push_back(std::atan2(b.v, b.u) * 180 / 3.14159265358979);
        }
        // Equal counts plus a match for each wanted angle leave no room for extra spokes, while
        // their order stays free.
        ASSERT_EQ(seen.size(), c.anglesDeg.size());
        for (double want : c.anglesDeg) {
            bool found = false;
            // The remainder compares angles modulo 360, because atan2 may return -180 for the
            // spoke wanted at 180.
            for (double got : seen) found = found || std::fabs(std::remainder(got - want, 360.0)) < 1e-3;
            EXPECT_TRUE(found) << want;
        }
    }
}

// At 40 mm and 2 px/mm, 21 lines over 80 px leave 20 gaps of 4 px. At that rate 15 px would give
// fewer than 4 gaps and 3000 px would give 750, but the limits hold them at 5 and 80 gaps, hence 6
// and 81 lines.
TEST(ElementSymbols, GratingGrooveCountIsClamped) {
    const struct {
        double size, pixelsPerMm;
        size_t grooves;
    } cases[] = {{10, 1.5, 6}, {300, 10, 81}, {40, 2, 21}};
    for (const auto& c : cases) {
        Element gr = makeElement(Grating);
        gr.size = c.size;
        normalizeElement(gr);
        BenchView v = kView;
        v.pixelsPerMm = c.pixelsPerMm;
        EXPECT_EQ(primsOfColour(build(gr, 0, v), colours::gratingGroove).size(), c.grooves) << c.size;
    }
}

TEST(ElementSymbols, GhostScalesEveryAlphaButIdealLensPlanesKeepTheirs) {
    // Every type: same primitives, each alpha at 55 %.
    for (int32_t type = Source; type <= WavePlate; ++type) {
        // The loop runs over the raw type numbers, so a new type is covered only if its value lies
        // between Source and WavePlate.
        SCOPED_TRACE(type);
        const Element e = makeElement(type);
        const SymbolGeometry plain = build(e);
        const SymbolGeometry ghost = build(e, SymbolGhost);
        ASSERT_EQ(plain.prims.size(), ghost.prims.size());
        for (size_t i = 0; i < plain.prims.size(); ++i) {
            const ImU32 a = plain.prims[i].colour, b = ghost.prims[i].colour;
            EXPECT_EQ(a & ~IM_COL32_A_MASK, b & ~IM_COL32_A_MASK);
            // Alpha is a whole number, so rounding may move it by up to a half: 255 x 0.55 =
            // 140.25 is stored as 140.
            EXPECT_NEAR(double(alphaOf(b)), alphaOf(a) * 0.55, 0.51);
        }
    }

    // With lModel 1 the glass fill still fades under the ghost style, but the principal plane
    // lines do not.
    Element lens = makeElement(Lens);
    lens.lModel = 1;
    const SymbolGeometry g = build(lens, SymbolGhost | SymbolSelected);
    EXPECT_EQ(primsOfColour(g, withAlpha(colours::lensGlassFill, 0.55f)).size(), 1u);
    // Two planes with arrowheads (distinct nodal points: only the front
    // plane gets them), all at full colour.
    EXPECT_FALSE(primsOfColour(g, colours::accentFaint).empty());
    // Exact colour matching makes this meaningful: a faded plane would show up under the reduced
    // alpha.
    EXPECT_TRUE(primsOfColour(g, withAlpha(colours::accentFaint, 0.55f)).empty());
    EXPECT_FALSE(primsOfColour(g, colours::accent).empty());
}

// A meniscus whose rear radius makes the thick-lens power vanish.
Element afocalLens() {
    Element lens = makeElement(Lens);
    lens.lShape = 4;
    lens.r1 = 100;
    const double n = refractiveIndex(lens.nd, lens.vd, referenceWavelength);
    // Thick-lens power is proportional to r2 - r1 + (n - 1) t / n, which this choice makes zero.
    // With n = 1.5 and t = 6, for example, r2 would be 98. The index must be taken at
    // referenceWavelength, where the tests evaluate the lens.
    lens.r2 = lens.r1 - (n - 1) * lens.thickness / n;
    normalizeElement(lens);
    return lens;
}

// A plane with heads has two ends of two barbs each, so 4 lines; coincident planes both carry
// heads, which makes 8. The afocal lens, with no power either way, is expected to point outwards
// like a converging one.
TEST(ElementSymbols, IdealLensArrowheadsPointOutForConvergingAndInForDiverging) {
    Element coincident = makeElement(Lens);
    coincident.manualNodal = true;
    coincident.nodal1 = coincident.nodal2 = 1.5;
    const struct {
        const char* name;
        Element lens;
        bool outward;
        int arrowLines;  // the rear plane gets heads only when it is the front plane
    } cases[] = {
        {"biconvex", makeElement(Lens), true, 4},
        {"biconcave", [] { Element e = makeElement(Lens); e.lShape = 1; return e; }(), false, 4},
        {"coincident nodal points", coincident, true, 8},
        {"afocal", afocalLens(), true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Element lens = c.lens;
        lens.lModel = 1;
        normalizeElement(lens);
        const SymbolGeometry g = build(lens);
        int arrowLines = 0;
        for (const SymbolPrim& p : primsOfColour(g, colours::accentFaint)) {
            const Local tip = toLocal(g.points[size_t(p.first)]);
            const Local end = toLocal(g.points[size_t(p.first + 1)]);
            // The plane shares its colour with the barbs but has the same u at both ends, whereas
            // a barb moves away from the plane.
            if (std::fabs(tip.u - end.u) < 1e-6) continue;  // the plane itself
            ++arrowLines;
            // Outward heads: the barbs lie closer to the axis than the tip.
            if (c.outward) EXPECT_LT(std::fabs(end.v), std::fabs(tip.v));
            else EXPECT_GT(std::fabs(end.v), std::fabs(tip.v));
        }
        EXPECT_EQ(arrowLines, c.arrowLines);
    }
}

TEST(ElementSymbols, SelectedLensShowsNodalAndFocalMarkers) {
    Element lens = makeElement(Lens);
    const SymbolGeometry plain = build(lens);
    EXPECT_TRUE(primsOfColour(plain, colours::accent).empty());
    const SymbolGeometry sel = build(lens, SymbolSelected);
    // Two diamonds and two focus crosses of two lines each.
    EXPECT_EQ(primsOfColour(sel, colours::accent).size(), 6u);
    // This single dim primitive belongs to the foci: it is gone for the afocal lens below.
    EXPECT_EQ(primsOfColour(sel, colours::accentDim).size(), 1u);
    // An afocal lens has its nodal diamonds but no foci.
    const Element afocal = afocalLens();
    // Without this the counts below would prove nothing, since a lens with a finite focal length
    // would rightly show its foci.
    ASSERT_FALSE(std::isfinite(lensData(afocal, referenceWavelength).efl));
    const SymbolGeometry a = build(afocal, SymbolSelected);
    // Of the six primitives above, the four cross strokes drop out and the two diamonds remain.
    EXPECT_EQ(primsOfColour(a, colours::accent).size(), 2u);
    EXPECT_TRUE(primsOfColour(a, colours::accentDim).empty());
    // The icon style draws the outline alone.
    EXPECT_EQ(build(lens, SymbolIcon | SymbolSelected).prims.size(), 2u);
}

TEST(ElementSymbols, FaceLinesHaveTheirTypesColourAndWidth) {
    // Applies the changes before normalizing, so the table holds elements in the state the builder
    // receives, and their size can be used for the expected length.
    auto with = [](int32_t type, auto&& set) {
        Element e = makeElement(type);
        set(e);
        normalizeElement(e);
        return e;
    };
    const struct {
        const char* name;
        Element element;
        // The splitter rows expect a width of 3 at 3 px/mm but still 2 at 0.5 px/mm, so the line
        // does not thin out with the zoom.
        double pixelsPerMm;
        int32_t style;
        ImU32 colour;
        float width;
    } cases[] = {
        {"diffuse source", with(Source, [](Element& e) { e.srcKind = 1; e.specKind = 2; }), 2, 0,
         colours::broadbandSource, 3},
        {"laser", with(Source, [](Element& e) { e.srcKind = 2; e.specKind = 4; }), 2, 0, colours::tungstenSource, 3.5f},
        {"collimated, icon", with(Source, [](Element& e) { e.srcKind = 3; e.specKind = 5; }), 2, SymbolIcon,
         colours::deuteriumSource, 2.6f},
        {"grating", makeElement(Grating), 2, 0, colours::gratingFace, 2},
        {"plate splitter, 3 px/mm", makeElement(BeamSplitter), 3, 0, colours::splitterFace, 3},
        {"polarizing cube, 0.5 px/mm", with(BeamSplitter, [](Element& e) { e.cube = e.polarizing = true; }), 0.5, 0,
         colours::splitterFacePolarizing, 2},
        {"detector", makeElement(Detector), 2, 0, colours::detectorFace, 3},
        {"detector, icon", makeElement(Detector), 2, SymbolIcon, colours::detectorFace, 2.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BenchView v = kView;
        v.pixelsPerMm = c.pixelsPerMm;
        const SymbolGeometry g = build(c.element, c.style, v);
        ASSERT_FALSE(g.prims.empty());
        // The face must be the last primitive, drawn over the rest of the symbol; anything
        // appended after it breaks this lookup.
        const SymbolPrim& face = g.prims.back();
        EXPECT_EQ(face.colour, c.colour);
        EXPECT_FLOAT_EQ(face.width, c.width);
        // Along the plane u = 0 from -h to +h.
        const Local a = toLocal(g.points[size_t(face.first)]);
        const Local b = toLocal(g.points[size_t(face.first + 1)]);
        const double h = c.element.size / 2;
        EXPECT_NEAR(a.u * v.pixelsPerMm, 0, 1e-3);
        EXPECT_NEAR(b.u * v.pixelsPerMm, 0, 1e-3);
        // toLocal assumes 2 px/mm, so its result is turned back into pixels and divided by the
        // real scale. A 30 mm face at 3 px/mm covers 90 px, reads as 45, and 45 x 2 / 3 is 30
        // again.
        EXPECT_NEAR(std::fabs(a.v - b.v) * 2 / v.pixelsPerMm, 2 * h, 1e-3);
    }
}

// The badge radius is half the size times px/mm times 0.45, kept between 5 and 11, while the icon
// style has a fixed 6.5. Points are compared in screen pixels because these elements are rotated,
// which toLocal cannot undo.
TEST(ElementSymbols, AxisBadgeShowsTheAxisOnScreenWhateverTheRotation) {
    const struct {
        int32_t type;
        double size, angle, axisDeg;
        int32_t style;
        float radius;
    } cases[] = {
        {Polarizer, 25, 30, 90, 0, 11},     // 12.5 x 2 x 0.45 = 11.25, capped
        {Polarizer, 5, 0, 0, 0, 5},         // 2.25 raised to 5
        {WavePlate, 20, -60, 45, 0, 9},     // 10 x 2 x 0.45
        {WavePlate, 25, 90, 30, SymbolIcon, 6.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.size);
        Element e = makeElement(c.type);
        e.size = c.size;
        e.angle = c.angle;
        e.axisDeg = c.axisDeg;
        normalizeElement(e);
        const SymbolGeometry g = build(e, c.style);
        const bool pol = c.type == Polarizer;
        const ImU32 edge = pol ? colours::polarizerEdge : colours::wavePlateEdge;
        std::vector<SymbolPrim> discs, axes, ticks;
        for (const SymbolPrim& p : g.prims) {
            if (p.kind == SymbolPrimKind::Disc && p.colour == colours::badge) discs.push_back(p);
            // Line widths identify the parts: 1.6 is the axis, 1.3 a tick across it.
            if (p.kind == SymbolPrimKind::Polyline && p.width == 1.6f) axes.push_back(p);
            if (p.kind == SymbolPrimKind::Polyline && p.width == 1.3f) ticks.push_back(p);
        }
        ASSERT_EQ(discs.size(), 1u);
        EXPECT_FLOAT_EQ(discs[0].radius, c.radius);
        ASSERT_EQ(axes.size(), 1u);
        EXPECT_EQ(axes[0].colour, pol ? colours::accent : edge);
        const ImVec2 a = g.points[size_t(axes[0].first)], b = g.points[size_t(axes[0].first + 1)];
        const double th = c.axisDeg * 3.14159265358979 / 180;
        // Screen y grows downwards: +axisDeg turns counter-clockwise on screen.
        EXPECT_NEAR(b.x - a.x, 2 * 0.8 * c.radius * std::cos(th), 1e-3);
        // The element angle does not enter: the first row, turned by 30 degrees with its axis at
        // 90, still expects a vertical line of 2 x 0.8 x 11 = 17.6 px.
        EXPECT_NEAR(b.y - a.y, -2 * 0.8 * c.radius * std::sin(th), 1e-3);
        ASSERT_EQ(ticks.size(), pol ? 0u : 2u);
        for (const SymbolPrim& t : ticks) {
            const ImVec2 p = g.points[size_t(t.first)], q = g.points[size_t(t.first + 1)];
            EXPECT_NEAR((q.x - p.x) * (b.x - a.x) + (q.y - p.y) * (b.y - a.y), 0, 1e-3);  // across the axis
            EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y), 2 * 0.35 * 0.8 * c.radius, 1e-3);
        }
    }
}

// The colour is that of the first band's centre, held between 400 and 690 nm: 370 to 390 centres
// on 380 and shows 400, 1000 to 1128 centres on 1064 and shows 690. Without bands 550 is used.
TEST(ElementSymbols, DichroicColourIsClampedToTheVisible) {
    const struct {
        std::vector<std::pair<double, double>> bands;
        double shownNm;
    } cases[] = {
        {{}, 550},
        {{{370, 390}}, 400},
        {{{1000, 1128}}, 690},
        {{{500, 600}, {300, 320}}, 550},  // the first band decides
    };
    for (const auto& c : cases) {
        Element d = makeElement(Dichroic);
        // Set after makeElement and not normalized again, so the builder sees the bands in exactly
        // this order.
        d.bands = c.bands;
        const SymbolGeometry g = build(d);
        ASSERT_FALSE(g.prims.empty());
        EXPECT_EQ(g.prims.back().colour, wavelengthColour32(c.shownNm, 1.0f)) << c.shownNm;
    }
}

// Alpha is limited to 0 to 1 and rounded to the nearest step: 0.55 x 255 = 140.25 gives 140, 0.5 x
// 255 = 127.5 gives 128, and 2.0 stays at 255.
TEST(ElementSymbols, WithAlphaAndAlphaPacking) {
    EXPECT_EQ(withAlpha(colours::accent, 1.0f), colours::accent);
    EXPECT_EQ(alphaOf(withAlpha(colours::accent, 0.55f)), 140u);
    EXPECT_EQ(alphaOf(withAlpha(colours::accent, 0.0f)), 0u);
    EXPECT_EQ(alphaOf(withAlpha(colours::accent, 2.0f)), 255u);
    EXPECT_EQ(colours::accent, IM_COL32(0xF6, 0x74, 0x1E, 0xFF));
    EXPECT_EQ(alphaOf(wavelengthColour32(550, 0.5f)), 128u);
}

}  // namespace
