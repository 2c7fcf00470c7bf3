// Element symbols: geometry in the element frame, mapped to the screen, then
// drawn. Rebuilt every frame from the element fields; nothing is cached.
//
// Contents: the element frame (Frame) and the primitive builders (Builder,
// Local); the source colour; one symbol function per element type, each
// returning the face line drawn last; then the public steps: alpha and
// wavelength colours, focusMark, buildElementSymbol (the switch over the
// types), drawSymbolGeometry and drawElementSymbol.
#include "ui/element_symbols.h"

#include <algorithm>
#include <cmath>

#include "model/normalize.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "ui/colours.h"

namespace {

// Maps local (u, v) millimetres of one element to screen pixels.
struct Frame {
    // Held by reference, so a Frame must not outlive the view it was made from.
    const BenchView& view;
    BenchVec c;
    ElementAxes ax;

    // The body centre is the origin; u runs along (ax, ay) and v along (px, py). World position
    // comes first, then the view's own mapping to pixels.
    ImVec2 operator()(double u, double v) const {
        const double x = c.x + u * ax.ax + v * ax.px;
        const double y = c.y + u * ax.ay + v * ax.py;
        ScreenPoint s = worldToScreen(view, x, y);
        return ImVec2(s.x, s.y);
    }
};

// Primitives refer to their points by index range, not by pointer, so they stay valid when the
// point vector grows and moves.
struct Builder {
    SymbolGeometry& g;

    int32_t begin() const { return int32_t(g.points.size()); }
    // The count is whatever was pushed since `first`, so take begin(), push the points, then call
    // add, with no other points pushed in between.
    void add(SymbolPrimKind kind, int32_t first, ImU32 colour, float width, bool closed = false) {
        SymbolPrim p;
        p.kind = kind;
        p.colour = colour;
        p.width = width;
        p.first = first;
        p.count = int32_t(g.points.size()) - first;
        p.closed = closed;
        g.prims.push_back(p);
    }
    void line(ImVec2 a, ImVec2 b, ImU32 colour, float width) {
        int32_t f = begin();
        g.points.push_back(a);
        g.points.push_back(b);
        add(SymbolPrimKind::Polyline, f, colour, width);
    }
    // Filled convex polygon and/or closed outline over the points pushed
    // since `first`; a zero colour leaves that part out.
    void shape(int32_t first, ImU32 fill, ImU32 outline, float width) {
        // Both parts share the same points. The fill is added first so that the outline lies on
        // top of it.
        if (fill != 0) add(SymbolPrimKind::Polygon, first, fill, 1);
        if (outline != 0) add(SymbolPrimKind::Polyline, first, outline, width, true);
    }
    // The radius is in pixels and is not scaled here. `first` is read before the push, so it is
    // the index of the centre, the one point a circle stores.
    void circle(ImVec2 centre, float radius, ImU32 colour, int32_t segments, bool filled, float width = 1) {
        SymbolPrim p;
        p.kind = filled ? SymbolPrimKind::Disc : SymbolPrimKind::Circle;
        p.colour = colour;
        p.width = width;
        p.first = begin();
        p.count = 1;
        p.radius = radius;
        p.segments = segments;
        g.points.push_back(centre);
        g.prims.push_back(p);
    }
};

struct Local {
    Builder& b;
    const Frame& fr;

    void line(double ua, double va, double ub, double vb, ImU32 colour, float width) {
        b.line(fr(ua, va), fr(ub, vb), colour, width);
    }
    // The corners are pushed in order round the edge; a zigzag order would make the outline cross
    // itself.
    void rect(double ua, double ub, double va, double vb, ImU32 fill, ImU32 outline, float width) {
        int32_t f = b.begin();
        b.g.points.push_back(fr(ua, va));
        b.g.points.push_back(fr(ub, va));
        b.g.points.push_back(fr(ub, vb));
        b.g.points.push_back(fr(ua, vb));
        b.shape(f, fill, outline, width);
    }
};

ImU32 sourceColour(const Element& e) {
    switch (e.specKind) {
        case SpectrumSingle: return wavelengthColour32(e.wavelength, 1.0f);
        case SpectrumLines: {
            // The middle entry stands for the whole list: index 1 of three lines, index 2 of four.
            // An empty list falls back to the single wavelength, which also avoids indexing into
            // nothing.
            const double wl = e.lines.empty() ? e.wavelength : e.lines[e.lines.size() / 2];
            return wavelengthColour32(wl, 1.0f);
        }
        case SpectrumFlat:
        case SpectrumSunlight: return colours::broadbandSource;
        case SpectrumTungsten: return colours::tungstenSource;
        case SpectrumDeuterium: return colours::deuteriumSource;
        case SpectrumFluorescent: return colours::fluorescentSource;
        default: return wavelengthColour32(e.wavelength, 1.0f);
    }
}

// What every type's symbol needs: the element, its frame, the style and
// the builders writing into the geometry.
struct Symbol {
    // References only: whatever these name must live as long as the Symbol does.
    SymbolGeometry& out;
    const Element& e;
    const Frame& fr;
    Builder& b;
    Local& L;
    bool icon;
    bool selected;
    float gf;    // ghost alpha factor
    float F;     // face line width
    // The symbol functions divide by this to turn a fixed pixel length into millimetres, hence the
    // rule against zero.
    double ppm;  // pixels per mm, never 0
    double h;    // half the size, mm

    // A colour of 0 stays 0 here, so "no fill" and "no outline" survive the ghost factor.
    ImU32 G(ImU32 c) const { return withAlpha(c, gf); }
};

// The face line some types draw last along u = 0; no colour, no face.
struct Face {
    ImU32 colour = 0;
    float width = 0;
};

Face sourceSymbol(Symbol& s) {
    const Element& e = s.e;
    const double h = s.h;
    // The ghost factor is already in this colour, so the spokes made from it below end up at 0.55
    // x 0.8 = 0.44 of full alpha in a preview.
    const ImU32 cs = s.G(sourceColour(e));
    if (e.srcKind == SourcePoint) {
        const ImU32 spoke = withAlpha(cs, 0.8f);
        auto drawSpoke = [&](double phi) {
            s.L.line(6.5 * std::cos(phi), 6.5 * std::sin(phi), 11 * std::cos(phi), 11 * std::sin(phi), spoke, 1.4f);
        };
        // A full circle gets eight spokes 45 degrees apart. The three-spoke form would put its
        // outer two, at -180 and +180 degrees, on top of each other.
        if (e.spreadDeg >= 359.9) {
            for (int k = 0; k < 8; ++k) drawSpoke(k * kPi / 4);
        } else {
            // The spokes mark the two edges and the middle of the cone: a spread of 90 degrees
            // gives -45, 0 and +45.
            const double spread = std::min(e.spreadDeg, 360.0) * kPi / 180;
            drawSpoke(-spread / 2);
            drawSpoke(0);
            drawSpoke(spread / 2);
        }
        const ImVec2 c = s.fr(0, 0);
        // 5 mm on the bench but at least 4 px, so the source stays visible when zoomed out: at 0.5
        // px/mm the 2.5 px radius becomes 4.
        const float r = float(std::max(4.0, 5 * s.ppm));
        s.b.circle(c, r, s.G(colours::bodyFill), 24, true);
        s.b.circle(c, r, s.G(colours::bodyEdge), 24, false, 1.3f);
        s.b.circle(c, 0.45f * r, cs, 16, true);
        return {};
    }
    if (e.srcKind == SourceDiffuseArea) {
        s.L.rect(-4, 0, -h, h, s.G(colours::bodyFill), s.G(colours::bodyEdge), 1.2f);
        return {cs, s.F + 1};
    }
    if (e.srcKind == SourceLaser) {
        // The housing keeps a half height of at least 8 mm: a beam of size 4 has h = 2 and still
        // gets 8. The face line returned below spans only the real size, from -h to h.
        const double H = std::max(8.0, h + 2);
        s.L.rect(-40, 0, -H, H, s.G(colours::bodyFill), s.G(colours::bodyEdge), 1.2f);
        // An accent stripe across the housing; the zero outline colour leaves it as a plain fill.
        s.L.rect(-9, -6, -H, H, s.G(colours::accent), 0, 0);
        return {cs, s.F + 1.5f};
    }
    s.L.rect(-22, 0, -(h + 3), h + 3, s.G(colours::bodyFill), s.G(colours::bodyEdge), 1.2f);
    return {cs, s.F + 1};
}

Face mirrorSymbol(Symbol& s) {
    const Element& e = s.e;
    const double h = s.h;
    double k = 0;
    const double c = mirrorSurface(e, k);
    // The flat back lies 4 mm behind the rim or the vertex, whichever is further back. A rim sag
    // of -3 puts it at -7, a rim sag of +3 at -4.
    const double uB = std::min(conicSag(c, k, h), 0.0) - 4;
    const int32_t first = s.b.begin();
    for (int i = 0; i <= 24; ++i) {
        // Runs from -h at i = 0 to size - h = +h at i = 24, so both rims are hit exactly.
        const double v = i * e.size / 24 - h;
        s.out.points.push_back(s.fr(conicSag(c, k, v), v));
    }
    // The surface ended at +h, so the back corner on that side comes first; the other order would
    // cross the outline.
    s.out.points.push_back(s.fr(uB, h));
    s.out.points.push_back(s.fr(uB, -h));
    s.b.shape(first, s.G(colours::mirrorBackFill), s.G(colours::mirrorBackEdge), 1.0f);
    // The reflecting face: the 25 surface points again, open.
    const int32_t faceFirst = s.b.begin();
    // The source point is looked up by index on each pass, since a pointer kept from before the
    // loop would dangle once the vector grows.
    for (int i = 0; i <= 24; ++i) s.out.points.push_back(s.out.points[size_t(first + i)]);
    s.b.add(SymbolPrimKind::Polyline, faceFirst, s.G(colours::faceHighlight), s.F + 0.6f);
    // The focus of a curved mirror lies at half its radius, 0.5 / c: a curvature of 0.01 per mm
    // gives 50 mm. A flat mirror has none, and the test also prevents a division by zero.
    if (s.selected && c != 0) focusMark(s.out, s.fr(0.5 / c, 0), 5, s.G(colours::accent));
    return {};
}

Face lensSymbol(Symbol& s) {
    const Element& e = s.e;
    const double h = s.h;
    double c1 = 0, c2 = 0;
    lensCurvatures(e, c1, c2);
    const double t = e.thickness;
    const int32_t first = s.b.begin();
    for (int i = 0; i <= 20; ++i) {
        const double v = i * e.size / 20 - h;
        // Each surface is shifted by half the thickness, so the two vertices lie at -t/2 and +t/2
        // around the element's origin.
        s.out.points.push_back(s.fr(conicSag(c1, 0, v) - t / 2, v));
    }
    // The second surface is walked backwards, from +h to -h, so that the 42 points go once round
    // the lens and the closed outline joins the rims.
    for (int i = 20; i >= 0; --i) {
        const double v = i * e.size / 20 - h;
        s.out.points.push_back(s.fr(conicSag(c2, 0, v) + t / 2, v));
    }
    s.b.shape(first, s.G(colours::lensGlassFill), s.G(colours::lensGlassEdge), s.icon ? 1.4f : 1.6f);
    if (s.icon) return {};
    // Planes and markers keep full colour, even in the preview.
    const LensData d = lensData(e, referenceWavelength);
    const double n1 = d.nodalFront, n2 = d.nodalRear, f = d.efl;
    if (e.lModel == LensIdeal) {
        // The arrowheads are 6 px at any zoom, converted to millimetres because they are drawn in
        // the local frame.
        const double w = 6 / s.ppm;
        // Turns the arrowheads round for a negative focal length. With h = 10 and w = 1 the wings
        // end at 9 for a converging lens, so the tips point outwards, and at 11 for a diverging
        // one, so they point inwards.
        const double V = f < 0 ? -1 : 1;
        for (int plane = 0; plane < 2; ++plane) {
            const double n = plane == 0 ? n1 : n2;
            s.L.line(n, -h, n, h, colours::accentFaint, 1.2f);
            // When the two nodal planes differ, only the front one carries arrowheads; the rear
            // one is a plain line.
            if (plane == 1 && n2 != n1) continue;
            for (int side = -1; side <= 1; side += 2) {
                s.L.line(n, side * h, n - w, side * (h - w * V), colours::accentFaint, 1.2f);
                s.L.line(n, side * h, n + w, side * (h - w * V), colours::accentFaint, 1.2f);
            }
        }
    }
    if (s.selected) {
        // The diamonds are built in screen pixels around the mapped nodal point, so neither zoom
        // nor rotation changes their size or tilt.
        for (double n : {n1, n2}) {
            const ImVec2 p = s.fr(n, 0);
            const int32_t f0 = s.b.begin();
            s.out.points.push_back(ImVec2(p.x - 4, p.y));
            s.out.points.push_back(ImVec2(p.x, p.y - 4));
            s.out.points.push_back(ImVec2(p.x + 4, p.y));
            s.out.points.push_back(ImVec2(p.x, p.y + 4));
            s.b.shape(f0, colours::accent, 0, 0);
        }
        // A lens without power has no finite focus, and focal lengths of 5000 mm or more are left
        // unmarked too.
        if (std::isfinite(f) && std::fabs(f) < 5000) {
            // Focal points are measured from the nodal points. With f = -50 the front one moves to
            // n1 + 50 and the rear one to n2 - 50, so they change sides.
            const ImVec2 front = s.fr(n1 - f, 0);
            const ImVec2 rear = s.fr(n2 + f, 0);
            focusMark(s.out, front, 5, colours::accent);
            focusMark(s.out, rear, 5, colours::accent);
            s.b.line(front, rear, colours::accentDim, 1.0f);
        }
    }
    return {};
}

Face gratingSymbol(Symbol& s) {
    const Element& e = s.e;
    const double h = s.h;
    if (e.gratingReflective)
        s.L.rect(-4, 0, -h, h, s.G(colours::mirrorBackFill), s.G(colours::mirrorBackEdge), 1.0f);
    // About one groove per 4 px of length: 25 mm at 4 px/mm gives 25 steps, drawn as 26 lines. The
    // clamp keeps small gratings recognisable and limits the line count when zoomed in; the
    // spacing says nothing about the real groove density.
    const int n = std::clamp(int(s.ppm * e.size * 0.25), 5, 80);
    const double len = (s.icon ? 3.0 : 4.0) / s.ppm;
    const ImU32 groove = s.G(colours::gratingGroove);
    for (int i = 0; i <= n; ++i) {
        const double v = i * e.size / n - h;
        s.L.line(0, v, len, v, groove, 1.0f);
    }
    return {s.G(colours::gratingFace), s.F};
}

Face beamSplitterSymbol(Symbol& s) {
    const Element& e = s.e;
    const double h = s.h;
    if (e.cube) {
        const int32_t first = s.b.begin();
        // The corners lie on the u and v axes, so the square stands on its tip and the splitting
        // face along u = 0 is its diagonal.
        s.out.points.push_back(s.fr(0, -h));
        s.out.points.push_back(s.fr(h, 0));
        s.out.points.push_back(s.fr(0, h));
        s.out.points.push_back(s.fr(-h, 0));
        s.b.shape(first, s.G(colours::cubeFill), s.G(e.polarizing ? colours::cubeEdgePolarizing : colours::cubeEdge),
                  1.4f);
    }
    // The face is 1 mm thick on the bench but never thinner than the normal face line: 5 px at 5
    // px/mm, 2 px at 1 px/mm.
    return {s.G(e.polarizing ? colours::splitterFacePolarizing : colours::splitterFace),
            float(std::max(s.ppm, double(s.F)))};
}

Face dichroicSymbol(Symbol& s) {
    const Element& e = s.e;
    // The centre of the first band picks the colour, so 500 to 600 gives 550, which is also the
    // value used without bands. Later bands have no influence.
    const double m = e.bands.empty() ? 550.0 : (e.bands[0].first + e.bands[0].second) / 2;
    // The second line stays 2.2 px behind the face at any zoom, so the two do not merge when
    // zoomed out.
    const double bk = 2.2 / s.ppm;
    s.L.line(-bk, -s.h, -bk, s.h, s.G(colours::dichroicBack), s.F);
    // The clamp keeps the face in a visible colour: a band centred on 800 is shown as 690.
    return {s.G(wavelengthColour32(std::min(std::max(m, 400.0), 690.0), 1.0f)), s.F + 0.6f};
}

Face detectorSymbol(Symbol& s) {
    s.L.rect(-7, 0, -(s.h + 2), s.h + 2, s.G(colours::bodyFill), s.G(colours::bodyEdge), 1.2f);
    return {s.G(colours::detectorFace), s.F + 1};
}

Face apertureSymbol(Symbol& s) {
    const double h = s.h;
    // The blades run from the edge of the opening to the rim: size 20 with an opening of 4 covers
    // 2 to 10 on both sides and leaves the middle free.
    const double o = s.e.opening / 2;
    const float B = float(std::max(1.2 * s.ppm, double(s.F) + 1));
    const ImU32 col = s.G(colours::apertureBlade);
    s.L.line(0, o, 0, h, col, B);
    s.L.line(0, -o, 0, -h, col, B);
    // Cross ticks reach 4 px to either side and mark the edges of the opening at any zoom.
    const double tick = 4 / s.ppm;
    s.L.line(-tick, o, tick, o, col, 1.4f);
    s.L.line(-tick, -o, tick, -o, col, 1.4f);
    return {};
}

// Polarizers and wave plates share the plate and the axis badge.
Face polarizingPlateSymbol(Symbol& s) {
    const Element& e = s.e;
    const double h = s.h;
    const bool pol = e.type == Polarizer;
    const ImU32 ce = s.G(pol ? colours::polarizerEdge : colours::wavePlateEdge);
    const ImU32 cf = s.G(pol ? colours::polarizerFill : colours::wavePlateFill);
    s.L.rect(-1.5, 1.5, -h, h, cf, ce, 1.2f);
    // The badge radius is in pixels: 45 % of the half height, held between 5 and 11. With h = 10
    // at 2 px/mm that is 9; an icon takes a fixed 6.5.
    const float w = s.icon ? 6.5f : float(std::min(std::max(h * s.ppm * 0.45, 5.0), 11.0));
    const ImVec2 c = s.fr(0, 0);
    s.b.circle(c, w, s.G(colours::badge), 20, true);
    s.b.circle(c, w, ce, 20, false, 1.2f);
    // The axis is shown as a screen direction, whatever the rotation.
    const double th = e.axisDeg * kPi / 180;
    // dy is negated because screen y grows downwards: an axis of 90 degrees gives dx = 0 and dy =
    // -0.8 w, straight up. The factor 0.8 keeps the line inside the badge.
    const float dx = float(std::cos(th) * 0.8 * w), dy = float(-std::sin(th) * 0.8 * w);
    s.b.line(ImVec2(c.x - dx, c.y - dy), ImVec2(c.x + dx, c.y + dy), pol ? s.G(colours::accent) : ce, 1.6f);
    if (!pol) {
        // Wave plates get two short ticks across the axis to tell them from polarizers. (-dy, dx)
        // is the axis turned by a right angle, and 0.35 sets its length.
        for (float side : {0.55f, -0.55f}) {
            const ImVec2 m(c.x + side * dx, c.y + side * dy);
            const float tx = -dy * 0.35f, ty = dx * 0.35f;
            s.b.line(ImVec2(m.x - tx, m.y - ty), ImVec2(m.x + tx, m.y + ty), ce, 1.3f);
        }
    }
    return {};
}

Face beamBlockSymbol(Symbol& s) {
    s.L.rect(-2, 2, -s.h, s.h, s.G(colours::beamBlockFill), s.G(colours::bodyEdge), 1.2f);
    return {};
}

}  // namespace

void clearSymbolGeometry(SymbolGeometry& g) {
    g.points.clear();
    g.prims.clear();
}

ImU32 withAlpha(ImU32 colour, float factor) {
    // Only the alpha byte changes: 255 x 0.55 = 140.25 is rounded to 140. The clamp keeps a factor
    // above 1 or below 0 from spilling into the other channels.
    const float a = float((colour >> IM_COL32_A_SHIFT) & 0xFFu) * factor;
    const uint32_t na = uint32_t(std::clamp(std::lround(a), 0L, 255L));
    return (colour & ~IM_COL32_A_MASK) | (na << IM_COL32_A_SHIFT);
}

ImU32 wavelengthColour32(double wavelength, float alpha) {
    const Rgb c = wavelengthColor(wavelength);
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, alpha));
}

void focusMark(SymbolGeometry& out, ImVec2 p, float s, ImU32 colour) {
    // A second Builder on the same geometry is fine, because all state lives in `out`. Call this
    // between finished primitives, not between begin() and add().
    Builder b{out};
    b.line(ImVec2(p.x - s, p.y), ImVec2(p.x + s, p.y), colour, 1.3f);
    b.line(ImVec2(p.x, p.y - s), ImVec2(p.x, p.y + s), colour, 1.3f);
}

void buildElementSymbol(SymbolGeometry& out, const BenchView& view, const Element& e, int32_t style) {
    // The frame, the builders and the Symbol refer to one another, so they are locals of this call
    // and must not be kept.
    const Frame fr{view, bodyCentre(e), elementAxes(e)};
    Builder b{out};
    Local L{b, fr};
    const bool icon = (style & SymbolIcon) != 0;
    // Filled by position, so the values must follow the field order of Symbol; swapping the two
    // neighbouring bools would still compile.
    Symbol s{out,
             e,
             fr,
             b,
             L,
             icon,
             (style & SymbolSelected) != 0,
             (style & SymbolGhost) ? 0.55f : 1.0f,
             icon ? 1.6f : 2.0f,
             view.pixelsPerMm > 0 ? view.pixelsPerMm : 1.0,
             e.size / 2};

    Face face;
    switch (e.type) {
        case Source: face = sourceSymbol(s); break;
        case Mirror: face = mirrorSymbol(s); break;
        case Lens: face = lensSymbol(s); break;
        case Grating: face = gratingSymbol(s); break;
        case BeamSplitter: face = beamSplitterSymbol(s); break;
        case Dichroic: face = dichroicSymbol(s); break;
        case Detector: face = detectorSymbol(s); break;
        case Aperture: face = apertureSymbol(s); break;
        case Polarizer:
        case WavePlate: face = polarizingPlateSymbol(s); break;
        // A type without its own case is drawn as a beam block, so it remains visible.
        case BeamBlock:
        default: face = beamBlockSymbol(s); break;
    }
    // Added after the body so that the body does not cover it. Types that return no colour have
    // either no face or, like the mirror, have drawn their own.
    if (face.colour != 0) L.line(0, -s.h, 0, s.h, face.colour, face.width);
}

void drawSymbolGeometry(ImDrawList* dl, const SymbolGeometry& g) {
    for (const SymbolPrim& p : g.prims) {
        // Points straight into the vector, so the geometry must not grow while it is being drawn.
        const ImVec2* pts = g.points.data() + p.first;
        switch (p.kind) {
            case SymbolPrimKind::Polyline:
                if (p.count == 2 && !p.closed) dl->AddLine(pts[0], pts[1], p.colour, p.width);
                else dl->AddPolyline(pts, p.count, p.colour, p.closed ? ImDrawFlags_Closed : ImDrawFlags_None, p.width);
                break;
            case SymbolPrimKind::Polygon: dl->AddConvexPolyFilled(pts, p.count, p.colour); break;
            case SymbolPrimKind::Circle: dl->AddCircle(pts[0], p.radius, p.colour, p.segments, p.width); break;
            case SymbolPrimKind::Disc: dl->AddCircleFilled(pts[0], p.radius, p.colour, p.segments); break;
        }
    }
}

void drawElementSymbol(ImDrawList* drawList, const BenchView& view, const Element& element, int32_t style) {
    // One scratch buffer for the GUI thread, so drawing does not allocate
    // once it has grown to the largest symbol.
    static SymbolGeometry scratch;
    // Building only appends, so without this the symbols of earlier elements would be drawn again.
    // Clearing a vector keeps its capacity.
    clearSymbolGeometry(scratch);
    buildElementSymbol(scratch, view, element, style);
    drawSymbolGeometry(drawList, scratch);
}
