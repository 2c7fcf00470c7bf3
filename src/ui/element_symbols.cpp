// Element symbols: geometry in the element frame, mapped to the screen, then
// drawn. Rebuilt every frame from the element fields; nothing is cached.
#include "ui/element_symbols.h"

#include <algorithm>
#include <cmath>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "ui/colours.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Maps local (u, v) millimetres of one element to screen pixels.
struct Frame {
    const BenchView& view;
    BenchVec c;
    ElementAxes ax;

    ImVec2 operator()(double u, double v) const {
        const double x = c.x + u * ax.ax + v * ax.px;
        const double y = c.y + u * ax.ay + v * ax.py;
        ScreenPoint s = worldToScreen(view, x, y);
        return ImVec2(s.x, s.y);
    }
};

struct Builder {
    SymbolGeometry& g;

    int32_t begin() const { return int32_t(g.points.size()); }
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
        if (fill != 0) add(SymbolPrimKind::Polygon, first, fill, 1);
        if (outline != 0) add(SymbolPrimKind::Polyline, first, outline, width, true);
    }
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
        case 0: return wavelengthColour32(e.wavelength, 1.0f);
        case 1: {
            const double wl = e.lines.empty() ? e.wavelength : e.lines[e.lines.size() / 2];
            return wavelengthColour32(wl, 1.0f);
        }
        case 2:
        case 3: return colours::broadbandSource;
        case 4: return colours::tungstenSource;
        case 5: return colours::deuteriumSource;
        case 6: return colours::fluorescentSource;
        default: return wavelengthColour32(e.wavelength, 1.0f);
    }
}

}  // namespace

void clearSymbolGeometry(SymbolGeometry& g) {
    g.points.clear();
    g.prims.clear();
}

ImU32 withAlpha(ImU32 colour, float factor) {
    const float a = float((colour >> IM_COL32_A_SHIFT) & 0xFFu) * factor;
    const uint32_t na = uint32_t(std::clamp(std::lround(a), 0L, 255L));
    return (colour & ~IM_COL32_A_MASK) | (na << IM_COL32_A_SHIFT);
}

ImU32 wavelengthColour32(double wavelength, float alpha) {
    const Rgb c = wavelengthColor(wavelength);
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, alpha));
}

void focusMark(SymbolGeometry& out, ImVec2 p, float s, ImU32 colour) {
    Builder b{out};
    b.line(ImVec2(p.x - s, p.y), ImVec2(p.x + s, p.y), colour, 1.3f);
    b.line(ImVec2(p.x, p.y - s), ImVec2(p.x, p.y + s), colour, 1.3f);
}

void buildElementSymbol(SymbolGeometry& out, const BenchView& view, const Element& e, int32_t style) {
    const bool icon = (style & SymbolIcon) != 0;
    const bool selected = (style & SymbolSelected) != 0;
    const float gf = (style & SymbolGhost) ? 0.55f : 1.0f;
    const float F = icon ? 1.6f : 2.0f;
    const double ppm = view.pixelsPerMm > 0 ? view.pixelsPerMm : 1.0;
    const double h = e.size / 2;
    auto G = [gf](ImU32 c) { return withAlpha(c, gf); };

    const Frame fr{view, bodyCentre(e), elementAxes(e)};
    Builder b{out};
    Local L{b, fr};

    // Types that name a face colour draw it last along u = 0.
    ImU32 face = 0;
    float faceWidth = F;

    switch (e.type) {
        case Source: {
            const ImU32 cs = G(sourceColour(e));
            if (e.srcKind == 0) {
                const ImU32 spoke = withAlpha(cs, 0.8f);
                auto drawSpoke = [&](double phi) {
                    L.line(6.5 * std::cos(phi), 6.5 * std::sin(phi), 11 * std::cos(phi), 11 * std::sin(phi), spoke,
                           1.4f);
                };
                if (e.spreadDeg >= 359.9) {
                    for (int k = 0; k < 8; ++k) drawSpoke(k * kPi / 4);
                } else {
                    const double s = std::min(e.spreadDeg, 360.0) * kPi / 180;
                    drawSpoke(-s / 2);
                    drawSpoke(0);
                    drawSpoke(s / 2);
                }
                const ImVec2 c = fr(0, 0);
                const float r = float(std::max(4.0, 5 * ppm));
                b.circle(c, r, G(colours::bodyFill), 24, true);
                b.circle(c, r, G(colours::bodyEdge), 24, false, 1.3f);
                b.circle(c, 0.45f * r, cs, 16, true);
            } else if (e.srcKind == 1) {
                L.rect(-4, 0, -h, h, G(colours::bodyFill), G(colours::bodyEdge), 1.2f);
                face = cs;
                faceWidth = F + 1;
            } else if (e.srcKind == 2) {
                const double H = std::max(8.0, h + 2);
                L.rect(-40, 0, -H, H, G(colours::bodyFill), G(colours::bodyEdge), 1.2f);
                L.rect(-9, -6, -H, H, G(colours::accent), 0, 0);
                face = cs;
                faceWidth = F + 1.5f;
            } else {
                L.rect(-22, 0, -(h + 3), h + 3, G(colours::bodyFill), G(colours::bodyEdge), 1.2f);
                face = cs;
                faceWidth = F + 1;
            }
            break;
        }
        case Mirror: {
            double k = 0;
            const double c = mirrorSurface(e, k);
            const double uB = std::min(conicSag(c, k, h), 0.0) - 4;
            const int32_t first = b.begin();
            for (int i = 0; i <= 24; ++i) {
                const double v = i * e.size / 24 - h;
                out.points.push_back(fr(conicSag(c, k, v), v));
            }
            out.points.push_back(fr(uB, h));
            out.points.push_back(fr(uB, -h));
            b.shape(first, G(colours::mirrorBackFill), G(colours::mirrorBackEdge), 1.0f);
            // The reflecting face: the 25 surface points again, open.
            const int32_t faceFirst = b.begin();
            for (int i = 0; i <= 24; ++i) out.points.push_back(out.points[size_t(first + i)]);
            b.add(SymbolPrimKind::Polyline, faceFirst, G(colours::faceHighlight), F + 0.6f);
            if (selected && c != 0) focusMark(out, fr(0.5 / c, 0), 5, G(colours::accent));
            break;
        }
        case Lens: {
            double c1 = 0, c2 = 0;
            lensCurvatures(e, c1, c2);
            const double t = e.thickness;
            const int32_t first = b.begin();
            for (int i = 0; i <= 20; ++i) {
                const double v = i * e.size / 20 - h;
                out.points.push_back(fr(conicSag(c1, 0, v) - t / 2, v));
            }
            for (int i = 20; i >= 0; --i) {
                const double v = i * e.size / 20 - h;
                out.points.push_back(fr(conicSag(c2, 0, v) + t / 2, v));
            }
            b.shape(first, G(colours::lensGlassFill), G(colours::lensGlassEdge), icon ? 1.4f : 1.6f);
            if (icon) break;
            // Planes and markers keep full colour, even in the preview.
            const LensData d = lensData(e, referenceWavelength);
            const double n1 = d.nodalFront, n2 = d.nodalRear, f = d.efl;
            if (e.lModel == 1) {
                const double w = 6 / ppm;
                const double V = f < 0 ? -1 : 1;
                for (int plane = 0; plane < 2; ++plane) {
                    const double n = plane == 0 ? n1 : n2;
                    L.line(n, -h, n, h, colours::accentFaint, 1.2f);
                    if (plane == 1 && n2 != n1) continue;
                    for (int s = -1; s <= 1; s += 2) {
                        L.line(n, s * h, n - w, s * (h - w * V), colours::accentFaint, 1.2f);
                        L.line(n, s * h, n + w, s * (h - w * V), colours::accentFaint, 1.2f);
                    }
                }
            }
            if (selected) {
                for (double n : {n1, n2}) {
                    const ImVec2 p = fr(n, 0);
                    const int32_t f0 = b.begin();
                    out.points.push_back(ImVec2(p.x - 4, p.y));
                    out.points.push_back(ImVec2(p.x, p.y - 4));
                    out.points.push_back(ImVec2(p.x + 4, p.y));
                    out.points.push_back(ImVec2(p.x, p.y + 4));
                    b.shape(f0, colours::accent, 0, 0);
                }
                if (std::isfinite(f) && std::fabs(f) < 5000) {
                    const ImVec2 front = fr(n1 - f, 0);
                    const ImVec2 rear = fr(n2 + f, 0);
                    focusMark(out, front, 5, colours::accent);
                    focusMark(out, rear, 5, colours::accent);
                    b.line(front, rear, colours::accentDim, 1.0f);
                }
            }
            break;
        }
        case Grating: {
            if (e.gratingReflective)
                L.rect(-4, 0, -h, h, G(colours::mirrorBackFill), G(colours::mirrorBackEdge), 1.0f);
            const int n = std::clamp(int(ppm * e.size * 0.25), 5, 80);
            const double len = (icon ? 3.0 : 4.0) / ppm;
            const ImU32 groove = G(colours::gratingGroove);
            for (int i = 0; i <= n; ++i) {
                const double v = i * e.size / n - h;
                L.line(0, v, len, v, groove, 1.0f);
            }
            face = G(colours::gratingFace);
            faceWidth = F;
            break;
        }
        case BeamSplitter: {
            if (e.cube) {
                const int32_t first = b.begin();
                out.points.push_back(fr(0, -h));
                out.points.push_back(fr(h, 0));
                out.points.push_back(fr(0, h));
                out.points.push_back(fr(-h, 0));
                b.shape(first, G(colours::cubeFill), G(e.polarizing ? colours::cubeEdgePolarizing : colours::cubeEdge),
                        1.4f);
            }
            face = G(e.polarizing ? colours::splitterFacePolarizing : colours::splitterFace);
            faceWidth = float(std::max(ppm, double(F)));
            break;
        }
        case Dichroic: {
            const double m = e.bands.empty() ? 550.0 : (e.bands[0].first + e.bands[0].second) / 2;
            const double bk = 2.2 / ppm;
            L.line(-bk, -h, -bk, h, G(colours::dichroicBack), F);
            face = G(wavelengthColour32(std::min(std::max(m, 400.0), 690.0), 1.0f));
            faceWidth = F + 0.6f;
            break;
        }
        case Detector: {
            L.rect(-7, 0, -(h + 2), h + 2, G(colours::bodyFill), G(colours::bodyEdge), 1.2f);
            face = G(colours::detectorFace);
            faceWidth = F + 1;
            break;
        }
        case Aperture: {
            const double o = e.opening / 2;
            const float B = float(std::max(1.2 * ppm, double(F) + 1));
            const ImU32 col = G(colours::apertureBlade);
            L.line(0, o, 0, h, col, B);
            L.line(0, -o, 0, -h, col, B);
            const double tick = 4 / ppm;
            L.line(-tick, o, tick, o, col, 1.4f);
            L.line(-tick, -o, tick, -o, col, 1.4f);
            break;
        }
        case Polarizer:
        case WavePlate: {
            const bool pol = e.type == Polarizer;
            const ImU32 ce = G(pol ? colours::polarizerEdge : colours::wavePlateEdge);
            const ImU32 cf = G(pol ? colours::polarizerFill : colours::wavePlateFill);
            L.rect(-1.5, 1.5, -h, h, cf, ce, 1.2f);
            const float w = icon ? 6.5f : float(std::min(std::max(h * ppm * 0.45, 5.0), 11.0));
            const ImVec2 c = fr(0, 0);
            b.circle(c, w, G(colours::badge), 20, true);
            b.circle(c, w, ce, 20, false, 1.2f);
            // The axis is shown as a screen direction, whatever the rotation.
            const double th = e.axisDeg * kPi / 180;
            const float dx = float(std::cos(th) * 0.8 * w), dy = float(-std::sin(th) * 0.8 * w);
            b.line(ImVec2(c.x - dx, c.y - dy), ImVec2(c.x + dx, c.y + dy), pol ? G(colours::accent) : ce, 1.6f);
            if (!pol) {
                for (float s : {0.55f, -0.55f}) {
                    const ImVec2 m(c.x + s * dx, c.y + s * dy);
                    const float tx = -dy * 0.35f, ty = dx * 0.35f;
                    b.line(ImVec2(m.x - tx, m.y - ty), ImVec2(m.x + tx, m.y + ty), ce, 1.3f);
                }
            }
            break;
        }
        case BeamBlock:
        default:
            L.rect(-2, 2, -h, h, G(colours::beamBlockFill), G(colours::bodyEdge), 1.2f);
            break;
    }

    if (face != 0) L.line(0, -h, 0, h, face, faceWidth);
}

void drawSymbolGeometry(ImDrawList* dl, const SymbolGeometry& g) {
    for (const SymbolPrim& p : g.prims) {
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
    clearSymbolGeometry(scratch);
    buildElementSymbol(scratch, view, element, style);
    drawSymbolGeometry(drawList, scratch);
}
