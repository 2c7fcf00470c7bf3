// Draws the program's pictures (logo, small logo, window icon, menu-bar
// icon) procedurally and writes them as LSIM image files:
//   lumestack_make_images <output folder> [Roboto-Medium.ttf]
// Without the font the logos are drawn without the word mark.
// For the desktop's icon theme it draws the icon as PNG files in the
// hicolor layout (<folder>/hicolor/NxN/apps/lumestack.png):
//   lumestack_make_images --icons <folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "app/image_file.h"

namespace {

// Components run from 0 to 1; the constants below divide 8-bit values by 255 to get there.
struct Rgb {
    float r, g, b;
};

constexpr Rgb kAccent{246 / 255.f, 116 / 255.f, 30 / 255.f};
constexpr Rgb kPanel{30 / 255.f, 36 / 255.f, 45 / 255.f};
constexpr Rgb kBorder{52 / 255.f, 61 / 255.f, 76 / 255.f};
constexpr Rgb kHole{13 / 255.f, 16 / 255.f, 21 / 255.f};
constexpr Rgb kGlass{150 / 255.f, 196 / 255.f, 235 / 255.f};
constexpr Rgb kText{226 / 255.f, 231 / 255.f, 238 / 255.f};
constexpr Rgb kWhite{1, 1, 1};

// Straight (not premultiplied) RGBA canvas of floats, composited with "over".
struct Canvas {
    int width = 0;
    int height = 0;
    // Row by row from the top, four floats per pixel, so pixel (x, y) starts at (y * width + x) *
    // 4. All zeros means fully transparent.
    std::vector<float> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0.f) {}

    // Puts colour c over the pixel. White at alpha 0.5 over opaque black gives outA = 0.5 + 1 *
    // 0.5 = 1 and a grey of 0.5; over a transparent pixel the colour arrives unchanged and just
    // the alpha is partial.
    void blend(int x, int y, Rgb c, float alpha) {
        // Points off the canvas are dropped here, so drawText can blend glyphs that stick out
        // without clipping them itself.
        if (alpha <= 0 || x < 0 || y < 0 || x >= width || y >= height) return;
        alpha = std::min(alpha, 1.f);
        float* p = &rgba[(size_t(y) * width + x) * 4];
        float outA = alpha + p[3] * (1 - alpha);
        if (outA <= 0) return;
        // The weighted sum is premultiplied by nature; dividing by outA brings it back to the
        // straight form that the canvas stores.
        p[0] = (c.r * alpha + p[0] * p[3] * (1 - alpha)) / outA;
        p[1] = (c.g * alpha + p[1] * p[3] * (1 - alpha)) / outA;
        p[2] = (c.b * alpha + p[2] * p[3] * (1 - alpha)) / outA;
        p[3] = outA;
    }

    // Clamps before scaling so that the cast to a byte cannot wrap, and rounds to nearest: 0.5 *
    // 255 = 127.5 becomes 128.
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out(rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            out[i] = static_cast<unsigned char>(std::lround(std::clamp(rgba[i], 0.f, 1.f) * 255.f));
        return out;
    }
};

// Shapes are signed distances in pixels (negative inside); coverage over a
// one-pixel ramp gives the anti-aliasing.
float coverage(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }

float circleDistance(float px, float py, float cx, float cy, float r) {
    return std::hypot(px - cx, py - cy) - r;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by, float halfWidth) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // t is the nearest point along the segment, and clamping it to 0..1 gives the line round ends.
    // A segment of zero length uses t = 0, which avoids a division by zero and leaves a disc.
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy)) - halfWidth;
}

// Measures to an inner rectangle shrunk by r on all sides, then takes r off again, which rounds
// the corners. For 0..10 with r = 2, the point (10, 5) has qx = 5 - 3 = 2 and qy = -3, so the
// result is 2 - 2 = 0, on the edge; the centre gives -3 - 2 = -5.
float roundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float qx = std::abs(px - cx) - ((x1 - x0) / 2 - r);
    float qy = std::abs(py - cy) - ((y1 - y0) / 2 - r);
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - r;
}

// Paints a distance function inside the box, whose upper bounds are exclusive. The box must hold
// the shape plus its half-pixel ramp, or the edge is cut off. Sampling at x + 0.5 measures from
// pixel centres.
template <typename Distance>
void fill(Canvas& c, int x0, int y0, int x1, int y1, Rgb colour, float alpha, Distance distance) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, c.width);
    y1 = std::min(y1, c.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c.blend(x, y, colour, alpha * coverage(distance(x + 0.5f, y + 0.5f)));
}

// The emblem in a square of side `s` at (ox, oy): a rounded dark tile with
// breadboard holes, three accent rays brought to a focus by a biconvex lens.
void drawEmblem(Canvas& c, float ox, float oy, float s) {
    // The emblem is laid out in fractions of its side, so X(0.5) is its middle at any size. Parts
    // are painted back to front: tile, holes, rays, focus, lens.
    auto X = [&](float u) { return ox + u * s; };
    auto Y = [&](float v) { return oy + v * s; };
    int bx0 = int(std::floor(ox)), by0 = int(std::floor(oy));
    int bx1 = int(std::ceil(ox + s)), by1 = int(std::ceil(oy + s));

    // Tile with a one-unit border.
    float r = 0.2f * s, inset = 0.02f * s;
    fill(c, bx0, by0, bx1, by1, kBorder, 1.f, [&](float px, float py) {
        return roundedRectDistance(px, py, ox + inset, oy + inset, ox + s - inset, oy + s - inset, r);
    });
    // At least one pixel, or the border would fade at small sizes: for s = 16 the formula alone
    // gives 0.35.
    float border = std::max(1.f, 0.022f * s);
    // Covers all but a ring of the border colour. Taking the border off the radius as well keeps
    // both corner arcs concentric and the ring evenly wide.
    fill(c, bx0, by0, bx1, by1, kPanel, 1.f, [&](float px, float py) {
        return roundedRectDistance(px, py, ox + inset + border, oy + inset + border, ox + s - inset - border,
                                   oy + s - inset - border, r - border);
    });

    // Breadboard holes.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float cx = X(0.2f + 0.2f * i), cy = Y(0.2f + 0.2f * j), hr = 0.028f * s;
            // The extra pixels leave room for the soft edge, for truncation by int() and for the
            // exclusive upper bound.
            fill(c, int(cx - hr - 2), int(cy - hr - 2), int(cx + hr + 3), int(cy + hr + 3), kHole, 0.9f,
                 [&](float px, float py) { return circleDistance(px, py, cx, cy, hr); });
        }

    // Rays: parallel from the left, bent at the lens plane towards the focus.
    const float lensU = 0.47f, focusU = 0.84f, midV = 0.5f;
    const float rayHalf = std::max(0.6f, 0.021f * s);
    const float heights[3] = {-0.17f, 0.f, 0.17f};
    for (float h : heights) {
        float ax = X(0.1f), ay = Y(midV + h), lx = X(lensU), ly = Y(midV + h), fx = X(focusU), fy = Y(midV);
        // The smaller of two distances is the union of both shapes. Filling the bent ray in one
        // pass keeps the joint at alpha 0.85; two passes would overlap there and reach 1 - 0.15 *
        // 0.15 = 0.98.
        fill(c, bx0, by0, bx1, by1, kAccent, h == 0 ? 1.f : 0.85f, [&](float px, float py) {
            return std::min(segmentDistance(px, py, ax, ay, lx, ly, rayHalf),
                            segmentDistance(px, py, lx, ly, fx, fy, rayHalf));
        });
    }

    // Soft glow and a bright core at the focus.
    float fx = X(focusU), fy = Y(midV), glowR = 0.13f * s;
    // The glow has its own loop because its alpha varies per pixel, while fill() takes one alpha
    // for the whole shape. It falls from 0.55 at the centre to 0.14 at half radius and to 0 at the
    // rim.
    for (int y = std::max(by0, 0); y < std::min(by1, c.height); ++y)
        for (int x = std::max(bx0, 0); x < std::min(bx1, c.width); ++x) {
            float d = std::hypot(x + 0.5f - fx, y + 0.5f - fy) / glowR;
            if (d < 1) c.blend(x, y, kAccent, 0.55f * (1 - d) * (1 - d));
        }
    fill(c, bx0, by0, bx1, by1, kWhite, 0.95f,
         [&](float px, float py) { return circleDistance(px, py, fx, fy, 0.035f * s); });

    // Biconvex lens: the intersection of two discs, translucent glass with a rim.
    const float halfHeight = 0.3f * s, halfThick = 0.07f * s;
    // Radius of a circle whose cap is halfThick deep and 2 * halfHeight wide. With s = 100 that is
    // (900 + 49) / 14 = 67.8, so the two arcs meet 30 px above and below the axis.
    const float R = (halfHeight * halfHeight + halfThick * halfThick) / (2 * halfThick);
    const float lcx = X(lensU), lcy = Y(midV);
    // The larger of two distances is the intersection. Each disc centre sits R - halfThick off the
    // lens plane, which puts the faces halfThick to either side of it.
    auto lens = [&](float px, float py) {
        return std::max(circleDistance(px, py, lcx + R - halfThick, lcy, R),
                        circleDistance(px, py, lcx - R + halfThick, lcy, R));
    };
    fill(c, bx0, by0, bx1, by1, kGlass, 0.32f, lens);
    float rim = std::max(0.5f, 0.012f * s);
    // The absolute distance turns the filled shape into a band of rim pixels on both sides of the
    // outline.
    fill(c, bx0, by0, bx1, by1, kGlass, 0.95f,
         [&](float px, float py) { return std::abs(lens(px, py)) - rim; });
}

// Word mark text rendered with the font; returns false when it cannot be.
bool drawText(Canvas& c, const std::vector<unsigned char>& font, const char* text, float x, float baseline,
              float pixelHeight, Rgb colour) {
    stbtt_fontinfo info;
    // The empty check comes first because the offset lookup already reads the font bytes. info
    // keeps pointing into font, which has to outlive it.
    if (font.empty() || !stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        return false;
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    float pen = x;
    for (const char* p = text; *p; ++p) {
        int advance = 0, lsb = 0;
        // One byte is taken as one code point, here and in textWidth(), so the text has to be
        // ASCII.
        stbtt_GetCodepointHMetrics(&info, *p, &advance, &lsb);
        // Glyphs land on whole pixels, so the fraction of the pen goes into the rasteriser: a pen
        // at 12.3 draws at 12 with a shift of 0.3. The box and the bitmap calls need the same
        // shift, or the glyph would not match its box.
        float shiftX = pen - std::floor(pen);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, *p, scale, scale, shiftX, 0, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        // A glyph without ink, such as a space, has an empty box but still moves the pen.
        if (w > 0 && h > 0) {
            std::vector<unsigned char> glyph(size_t(w) * h);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scale, shiftX, 0, *p);
            // y0 counts down from the baseline, so it is negative for the parts above it.
            int gx = int(std::floor(pen)) + x0, gy = int(std::lround(baseline)) + y0;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) c.blend(gx + i, gy + j, colour, glyph[size_t(j) * w + i] / 255.f);
        }
        pen += advance * scale;
        if (p[1]) pen += scale * stbtt_GetCodepointKernAdvance(&info, p[0], p[1]);
    }
    return true;
}

// Adds up the same advances and kerning as drawText(); keep the two in step, since drawLogo() fits
// the text and ends the beam by this width. Returns 0 without a usable font.
float textWidth(const std::vector<unsigned char>& font, const char* text, float pixelHeight) {
    stbtt_fontinfo info;
    if (font.empty() || !stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        return 0;
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight), width = 0;
    for (const char* p = text; *p; ++p) {
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, *p, &advance, &lsb);
        width += advance * scale;
        if (p[1]) width += scale * stbtt_GetCodepointKernAdvance(&info, p[0], p[1]);
    }
    return width;
}

// Emblem on the left, the name to its right with an accent beam under it.
Canvas drawLogo(int width, int height, const std::vector<unsigned char>& font) {
    Canvas c(width, height);
    float h = float(height);
    drawEmblem(c, 0, 0, h);
    float textX = h * 1.14f, textH = h * 0.62f, baseline = h * 0.64f;
    float available = width - textX - h * 0.06f, natural = textWidth(font, "Lumestack", textH);
    // Width grows in proportion to height, so one scaling fits exactly: with 480 px available, a
    // natural width of 600 takes the height from 124 to 99.2.
    if (natural > available && natural > 0) textH *= available / natural;
    if (drawText(c, font, "Lumestack", textX, baseline, textH, kText)) {
        float lineY = h * 0.8f, half = std::max(0.75f, h * 0.018f);
        // Measured again because textH may have shrunk. The beam's end points are then pulled in
        // by half, so its round caps stop flush with the text width.
        float end = textX + textWidth(font, "Lumestack", textH);
        fill(c, int(textX) - 2, int(lineY - half) - 2, int(end) + 3, int(lineY + half) + 3, kAccent, 1.f,
             [&](float px, float py) { return segmentDistance(px, py, textX + half, lineY, end - half, lineY, half); });
    }
    return c;
}

// Icons are drawn afresh at their own size instead of being scaled down, so the minimum line
// widths in drawEmblem() take effect.
Canvas drawIcon(int side) {
    Canvas c(side, side);
    drawEmblem(c, 0, 0, float(side));
    return c;
}

bool writeImage(const std::string& path, const Canvas& c) {
    const std::string data = encodeImageFile(uint32_t(c.width), uint32_t(c.height), c.bytes());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    // Closing flushes the buffer, so the check below also catches a late write error, as well as a
    // file that never opened.
    out.close();
    if (!out) {
        std::fprintf(stderr, "lumestack_make_images: could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool writePng(const std::string& path, const Canvas& c) {
    const std::vector<unsigned char> pixels = c.bytes();
    if (!stbi_write_png(path.c_str(), c.width, c.height, 4, pixels.data(), c.width * 4)) {
        std::fprintf(stderr, "lumestack_make_images: could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The sizes desktops look for in the hicolor theme.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

int writeThemeIcons(const std::string& folder) {
    bool ok = true;
    for (int side : kIconSizes) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path apps = std::filesystem::path(folder) / "hicolor" / size / "apps";
        std::error_code ec;
        // With ec the call does not throw. Its result needs no check, because writePng() fails and
        // reports the path when the folder is absent.
        std::filesystem::create_directories(apps, ec);
        // The write stands before && ok so that it still runs after an earlier failure; main()
        // orders its writes likewise.
        ok = writePng((apps / "lumestack.png").string(), drawIcon(side)) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested first, since with three arguments --icons would otherwise be taken for an output
    // folder.
    if (argc == 3 && std::string(argv[1]) == "--icons") return writeThemeIcons(argv[2]);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: lumestack_make_images <output folder> [Roboto-Medium.ttf]\n"
                     "       lumestack_make_images --icons <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    std::vector<unsigned char> font;
    if (argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        if (in) font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Not fatal: an empty font makes drawText() return false, and the logo is left with the
        // emblem alone.
        if (font.empty()) std::fprintf(stderr, "lumestack_make_images: no font at %s; logos without name\n", argv[2]);
    }
    // The folder must exist already, as writeImage() creates none.
    bool ok = writeImage(folder + "/logo.rgba", drawLogo(720, 200, font));
    ok = writeImage(folder + "/logo_small.rgba", drawLogo(216, 60, font)) && ok;
    ok = writeImage(folder + "/icon.rgba", drawIcon(256)) && ok;
    ok = writeImage(folder + "/icon_small.rgba", drawIcon(64)) && ok;
    return ok ? 0 : 1;
}
