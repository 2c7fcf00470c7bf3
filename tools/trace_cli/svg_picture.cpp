// SVG drawing of a bench and its trace, in the colours of the program's
// canvas.
#include "svg_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "model/units.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "text_utf8.h"

namespace {

// Half of the 1/4 inch hole named in the caption: 6.35 mm / 2 = 3.175 mm.
constexpr double kHoleRadius = 3.175;
constexpr double kLabelSize = 5.5;  // mm
// The canvas's ray alpha at its default brightness, and a line width that
// matches its 1.2 px rays at the initial zoom of 1.5 px/mm.
constexpr double kRayBrightness = 0.5;
constexpr double kRayWidth = 0.8;

// The attribute lets the compiler check each call's arguments against its format. It sits on a
// separate declaration because GCC does not accept it there on a definition.
void add(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::FILE* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
}

// Writes text as it stands. Names and titles must go through here and not through add as the
// format, where a "%" in them would be read as a conversion.
void put(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

// Starts inside out, with the minimum above the maximum, so that the first point included sets all
// four sides.
struct Bounds {
    double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
};

void include(Bounds& b, double x, double y) {
    // A single infinite or NaN coordinate would spoil the view box, so the whole point is left
    // out.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    b.xMin = std::min(b.xMin, x);
    b.xMax = std::max(b.xMax, x);
    b.yMin = std::min(b.yMin, y);
    b.yMax = std::max(b.yMax, y);
}

// The four world corners of an element's body box.
void bodyCorners(const Element& e, BenchVec corners[4]) {
    double uMin = 0, uMax = 0, half = 0;
    bodyExtent(e, uMin, uMax, half);
    // The corners go round the box in order, so that the polygon drawn from them does not cross
    // itself.
    corners[0] = localToWorld(e, uMin, -half);
    corners[1] = localToWorld(e, uMax, -half);
    corners[2] = localToWorld(e, uMax, half);
    corners[3] = localToWorld(e, uMin, half);
}

int colourByte(float c) {
    // Written as a negated test so that NaN also gives 0. Values of 1 and more give 255, and in
    // between 0.5 becomes 127.5, rounded to 128, so the result fits two hex digits.
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return static_cast<int>(std::lround(c * 255.0f));
}

}  // namespace

std::string xmlEscaped(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char32_t cp : decodeUtf8(text)) {
        // Both kinds of quote are escaped as well, so the result fits an attribute value as well
        // as element text.
        switch (cp) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&apos;"; break;
        default:
            // XML 1.0 allows no other control characters, and no U+FFFE/FFFF.
            if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE ||
                cp == 0xFFFF)
                appendUtf8(s, kReplacementChar);
            else
                appendUtf8(s, cp);
        }
    }
    return s;
}

void writeBenchSvg(std::FILE* out, const Bench& bench, const TraceResult& result,
                   std::string_view title) {
    const double width = bench.boardWidth * kMmPerInch;
    const double depth = bench.boardDepth * kMmPerInch;

    // Frame: the board, the rays and the bodies, with room for labels.
    Bounds b;
    // The board's two corners are included first, so the frame is finite even for a bench without
    // elements or rays.
    include(b, 0, 0);
    include(b, width, depth);
    for (const RaySegment& s : result.segments) {
        include(b, s.x1, s.y1);
        include(b, s.x2, s.y2);
    }
    for (const Element& e : bench.elements) {
        BenchVec c[4];
        bodyCorners(e, c);
        for (const BenchVec& p : c) include(b, p.x, p.y);
    }
    const double margin = 12;
    b.xMin -= margin;
    b.xMax += margin;
    // The extra height is 5.5 * 1.5 = 8.25 mm, making 20.25 mm above and below. The caption's
    // baseline is 3 mm above the board, and a name's baseline is 7.5 mm below its body, so both
    // fit.
    b.yMin -= margin + kLabelSize * 1.5;
    b.yMax += margin + kLabelSize * 1.5;  // caption above the board
    // The same two numbers serve as the size in millimetres and as the view box size, so one
    // drawing unit is one millimetre.
    const double viewW = b.xMax - b.xMin, viewH = b.yMax - b.yMin;

    put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // Y up: every y is written negated, so the view box runs from -yMax.
    add(out,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.2fmm\" height=\"%.2fmm\" "
        "viewBox=\"%.3f %.3f %.3f %.3f\">\n",
        viewW, viewH, b.xMin, -b.yMax, viewW, viewH);
    put(out, "<title>" + xmlEscaped(title) + "</title>\n");
    put(out,
        "<style>\n"
        "  .rays line { mix-blend-mode: screen; }\n"
        "  text { font-family: Roboto, 'Helvetica Neue', Arial, sans-serif; }\n"
        "</style>\n");
    add(out, "<rect x=\"%.3f\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" fill=\"#151920\"/>\n",
        b.xMin, -b.yMax, viewW, viewH);

    // Board, hole rows and columns, holes, outline.
    add(out,
        "<g class=\"board\">\n<rect x=\"2\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" rx=\"2\" "
        "fill=\"#000000\" fill-opacity=\"0.35\"/>\n",
        -depth + 2.6, width, depth);
    // Negating y maps the board's 0..depth to -depth..0. A rect is placed by its smallest y, hence
    // -depth and a positive height.
    add(out,
        "<rect x=\"0\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" rx=\"2\" fill=\"#252B35\"/>\n",
        -depth, width, depth);
    put(out, "<g stroke=\"#FFFFFF\" stroke-opacity=\"0.03\" stroke-width=\"0.4\">\n");
    // Rows and columns run through cell centres, half an inch in from the edge. The circles below
    // use the same (i + 0.5) and (j + 0.5), so the lines meet in the holes.
    for (int i = 0; i < bench.boardWidth; i++)
        add(out, "<line x1=\"%.2f\" y1=\"0\" x2=\"%.2f\" y2=\"%.2f\"/>\n", (i + 0.5) * kMmPerInch,
            (i + 0.5) * kMmPerInch, -depth);
    for (int j = 0; j < bench.boardDepth; j++)
        add(out, "<line x1=\"0\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", -(j + 0.5) * kMmPerInch,
            width, -(j + 0.5) * kMmPerInch);
    put(out, "</g>\n<g fill=\"#0F1217\" stroke=\"#3A4250\" stroke-width=\"0.3\">\n");
    for (int j = 0; j < bench.boardDepth; j++)
        for (int i = 0; i < bench.boardWidth; i++)
            add(out, "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.3f\"/>\n", (i + 0.5) * kMmPerInch,
                -(j + 0.5) * kMmPerInch, kHoleRadius);
    put(out, "</g>\n");
    add(out,
        "<rect x=\"0\" y=\"%.3f\" width=\"%.3f\" height=\"%.3f\" rx=\"2\" fill=\"none\" "
        "stroke=\"#545F70\" stroke-width=\"1\"/>\n",
        -depth, width, depth);
    add(out,
        "<text x=\"0\" y=\"%.3f\" font-size=\"%.2f\" fill=\"#8C96A6\">%d x %d in breadboard  -  "
        "1/4 in holes on 1 in centres</text>\n</g>\n",
        -depth - 3, kLabelSize, bench.boardWidth, bench.boardDepth);

    // Rays: screen blending lets overlapping light add up as on the canvas.
    add(out, "<g class=\"rays\" stroke-width=\"%.2f\" stroke-linecap=\"round\">\n", kRayWidth);
    // No real wavelength is negative, so the first segment drawn sets the colour.
    float lastWavelength = -1;
    char colour[8] = "#000000";
    for (const RaySegment& s : result.segments) {
        const double bright = std::clamp(static_cast<double>(s.brightness), 0.0, 1.0);
        // The square root lifts faint rays: brightness 0.25 gives (0.5 * 0.9 + 0.1) * 0.5 = 0.275,
        // where full brightness gives 0.5. The 0.1 keeps the weakest at 0.05.
        const double alpha = (std::sqrt(bright) * 0.9 + 0.1) * kRayBrightness;
        if (alpha < 0.02) continue;
        // printf would write such a coordinate as "inf" or "nan", which is not a number in SVG.
        if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) ||
            !std::isfinite(s.y2))
            continue;
        // The colour is worked out again only when the wavelength changes, so runs of equal
        // segments share one lookup. The buffer holds exactly "#", six digits and the end mark.
        if (s.wavelength != lastWavelength) {
            const Rgb c = wavelengthColor(s.wavelength);
            std::snprintf(colour, sizeof colour, "#%02X%02X%02X", colourByte(c.r),
                          colourByte(c.g), colourByte(c.b));
            lastWavelength = s.wavelength;
        }
        add(out,
            "<line x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\" stroke=\"%s\" "
            "stroke-opacity=\"%.3f\"/>\n",
            s.x1, -s.y1, s.x2, -s.y2, colour, std::min(alpha, 1.0));
    }
    put(out, "</g>\n");

    // Element bodies, then their names below them.
    put(out,
        "<g class=\"elements\" fill=\"#1B2029\" fill-opacity=\"0.85\" stroke=\"#C3CBD6\" "
        "stroke-width=\"0.5\" stroke-linejoin=\"round\">\n");
    // SVG paints in document order, so the bodies cover the rays, with a fill that lets a little
    // of them through.
    for (const Element& e : bench.elements) {
        BenchVec c[4];
        bodyCorners(e, c);
        add(out, "<polygon points=\"%.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f\"/>\n", c[0].x,
            -c[0].y, c[1].x, -c[1].y, c[2].x, -c[2].y, c[3].x, -c[3].y);
    }
    put(out, "</g>\n");
    add(out,
        "<g class=\"labels\" font-size=\"%.2f\" fill=\"#8C96A6\" text-anchor=\"middle\" "
        "stroke=\"#151920\" stroke-width=\"1.2\" stroke-opacity=\"0.75\" "
        "paint-order=\"stroke\">\n",
        kLabelSize);
    // A second pass, so that no body drawn later can cover a name.
    for (const Element& e : bench.elements) {
        BenchVec c[4];
        bodyCorners(e, c);
        double xMin = c[0].x, xMax = c[0].x, yMin = c[0].y;
        for (const BenchVec& p : c) {
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
        }
        // Centres the name under the turned body's extent. In world terms the baseline is 2 mm
        // plus one text height below the lowest corner: yMin = 100 gives 92.5, written as -92.5.
        add(out, "<text x=\"%.3f\" y=\"%.3f\">", (xMin + xMax) / 2, -(yMin - 2 - kLabelSize));
        put(out, xmlEscaped(e.name));
        put(out, "</text>\n");
    }
    put(out, "</g>\n</svg>\n");
}
