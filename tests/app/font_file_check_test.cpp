#include <gtest/gtest.h>

#include <stb/stb_truetype.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/font_file_check.h"

namespace {

// The ranges the program loads: Latin-1, Greek, dashes to ellipsis, primes.
const CodepointRange kRanges[] = {{0x20, 0xFF}, {0x370, 0x3FF}, {0x2010, 0x2027}, {0x2032, 0x2033}};

const char* const kFontPath = LUMESTACK_DEFAULT_FONTS_DIR "/Roboto-Medium.ttf";

// The shipped font's bytes, with the few lookups a damaging edit needs:
// where a table is and where a codepoint's outline starts (found with the
// rasterizer's own lookup, which the program links).
struct FontBytes {
    std::vector<unsigned char> b;

    uint32_t get(size_t at, int n) const {
        uint32_t x = 0;
        for (int i = 0; i < n; i++) x = x << 8 | b[at + i];
        return x;
    }
    void set(size_t at, int n, uint32_t v) {
        for (int i = n - 1; i >= 0; i--, v >>= 8) b[at + i] = static_cast<unsigned char>(v);
    }
    size_t record(const char* tag) const {
        for (uint32_t i = 0; i < get(4, 2); i++)
            if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
        ADD_FAILURE() << "no table " << tag;
        return 0;
    }
    size_t table(const char* tag) const { return get(record(tag) + 8, 4); }
    size_t tableLength(const char* tag) const { return get(record(tag) + 12, 4); }
    bool longOffsets() const { return get(table("head") + 50, 2) == 1; }
    size_t locaEntry(int glyph) const { return table("loca") + glyph * (longOffsets() ? 4 : 2); }
    size_t glyphStart(int glyph) const {
        return table("glyf") + get(locaEntry(glyph), longOffsets() ? 4 : 2) * (longOffsets() ? 1 : 2);
    }
    int glyphOf(uint32_t codepoint) const {
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, b.data(), 0)) return 0;
        return stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
    }
    int16_t contours(int glyph) const { return static_cast<int16_t>(get(glyphStart(glyph), 2)); }
    // The first loaded codepoint whose glyph is a composite of others.
    int compositeGlyph() const {
        for (uint32_t cp = 0xC0; cp <= 0xFF; cp++)
            if (contours(glyphOf(cp)) == -1) return glyphOf(cp);
        return 0;
    }
};

FontBytes shippedFont() {
    std::ifstream in(kFontPath, std::ios::binary);
    FontBytes f;
    f.b.assign(std::istreambuf_iterator<char>(in), {});
    return f;
}

bool safe(const FontBytes& f) { return trueTypeFontIsSafe(f.b, kRanges); }

}  // namespace

TEST(FontFileCheck, TheShippedFontPasses) {
    const FontBytes f = shippedFont();
    if (f.b.empty()) GTEST_SKIP() << "Roboto-Medium.ttf is not installed at " << kFontPath;
    EXPECT_TRUE(safe(f));
    EXPECT_TRUE(trueTypeFontFileIsSafe(kFontPath, kRanges));
    EXPECT_FALSE(trueTypeFontFileIsSafe("/nonexistent/Roboto-Medium.ttf", kRanges));
    EXPECT_FALSE(trueTypeFontIsSafe({}, kRanges));
}

// Each edit keeps the table directory looking whole but makes the file lie
// about where things are: one of the rasterizer's reads for the loaded
// glyphs would leave its table (and, where that table ends the file, the
// file), or the rasterizer would stop on an assertion, recurse without end
// or size a glyph without bound. The cases marked "crash" bring down the
// rasterizer the program links even on this file.
TEST(FontFileCheck, DamageTheRasterizerWouldMeetFails) {
    const FontBytes shipped = shippedFont();
    if (shipped.b.empty()) GTEST_SKIP() << "Roboto-Medium.ttf is not installed at " << kFontPath;
    const int a = shipped.glyphOf('A');
    const int composite = shipped.compositeGlyph();
    ASSERT_GT(a, 0);
    ASSERT_EQ(shipped.contours(a), 2);  // 'A' is a plain outline: the edits below rely on its layout
    ASSERT_GT(composite, 0);
    const struct {
        const char* what;
        std::function<void(FontBytes&)> damage;
    } cases[] = {
        {"file cut in half (crash)", [](FontBytes& f) { f.b.resize(f.b.size() / 2); }},
        {"glyf missing (offset 0): read as another font format (crash)",
         [](FontBytes& f) { f.set(f.record("glyf") + 8, 4, 0); }},
        {"no long horizontal metric: metrics read before hmtx",
         [](FontBytes& f) { f.set(f.table("hhea") + 34, 2, 0); }},
        {"line height of zero: an infinite scale",
         [](FontBytes& f) { f.set(f.table("hhea") + 6, 2, f.get(f.table("hhea") + 4, 2)); }},
        {"more glyphs than loca and hmtx cover",
         [](FontBytes& f) { f.set(f.table("maxp") + 4, 2, 0xFFFF); }},
        {"Unicode subtable beyond cmap (crash)",
         [](FontBytes& f) {
             const size_t cmap = f.table("cmap");
             for (uint32_t i = 0; i < f.get(cmap + 2, 2); i++) f.set(cmap + 4 + 8 * i + 4, 4, 0x7FFFFFF0);
         }},
        {"Unicode subtable in a format the rasterizer asserts on (crash)",
         [](FontBytes& f) {
             const size_t cmap = f.table("cmap");
             for (uint32_t i = 0; i < f.get(cmap + 2, 2); i++) f.set(cmap + f.get(cmap + 4 + 8 * i + 4, 4), 2, 2);
         }},
        {"'A' mapped past the last glyph: its metrics read past hmtx",
         [](FontBytes& f) {
             // In every subtable, the range holding 'A' gives a glyph far
             // past the count.
             const size_t cmap = f.table("cmap");
             for (uint32_t i = 0; i < f.get(cmap + 2, 2); i++) {
                 const size_t t = cmap + f.get(cmap + 4 + 8 * i + 4, 4);
                 if (f.get(t, 2) == 12) {
                     for (uint32_t g = 0; g < f.get(t + 12, 4); g++)
                         if (f.get(t + 16 + 12 * g, 4) <= 'A' && 'A' <= f.get(t + 20 + 12 * g, 4))
                             f.set(t + 24 + 12 * g, 4, 0xFFF0);
                 } else if (f.get(t, 2) == 4) {
                     const uint32_t segments = f.get(t + 6, 2) / 2;
                     for (uint32_t g = 0; g < segments; g++) {
                         const size_t end = t + 14 + 2 * g, start = end + 2 + 2 * segments;
                         if (f.get(start, 2) <= 'A' && 'A' <= f.get(end, 2)) {
                             f.set(start + 4 * segments, 2, 0);  // the glyph from the delta alone
                             f.set(start + 2 * segments, 2, 0xFFF0 - 'A');
                         }
                     }
                 }
             }
         }},
        {"'A' said to run past glyf, as in a file cut after it",
         [a](FontBytes& f) {
             const uint32_t past = static_cast<uint32_t>(f.tableLength("glyf") + 4);
             f.set(f.locaEntry(a + 1), f.longOffsets() ? 4 : 2, f.longOffsets() ? past : past / 2);
         }},
        {"'A' starting after its end",
         [a](FontBytes& f) {
             const int n = f.longOffsets() ? 4 : 2;
             f.set(f.locaEntry(a), n, f.get(f.locaEntry(a + 1), n) + 8);
         }},
        {"glyf shorter than its glyphs", [](FontBytes& f) { f.set(f.record("glyf") + 12, 4, 64); }},
        {"'A' with instructions running past its end",
         [a](FontBytes& f) { f.set(f.glyphStart(a) + 10 + 2 * 2, 2, 0xFFFF); }},
        {"'A' with contours out of order",
         [a](FontBytes& f) { f.set(f.glyphStart(a) + 12, 2, f.get(f.glyphStart(a) + 10, 2)); }},
        {"'A' with a box far beyond the line height",
         [a](FontBytes& f) { f.set(f.glyphStart(a) + 6, 2, 0x7FFF); }},
        {"'A' drawn above its box, which tops at the baseline: an assertion (crash)",
         [a](FontBytes& f) {
             f.set(f.glyphStart(a) + 4, 2, static_cast<uint16_t>(-200));
             f.set(f.glyphStart(a) + 8, 2, 0);
         }},
        {"'A' with a box turned inside out",
         [a](FontBytes& f) { f.set(f.glyphStart(a) + 2, 2, f.get(f.glyphStart(a) + 6, 2) + 1); }},
        {"composite part placed by matching points: an assertion (crash)",
         [composite](FontBytes& f) {
             const size_t flags = f.glyphStart(composite) + 10;
             f.set(flags, 2, f.get(flags, 2) & ~2u);
         }},
        {"composite made of itself: endless recursion (crash)",
         [composite](FontBytes& f) { f.set(f.glyphStart(composite) + 12, 2, static_cast<uint32_t>(composite)); }},
    };
    for (const auto& c : cases) {
        FontBytes f = shipped;
        c.damage(f);
        EXPECT_FALSE(safe(f)) << c.what;
    }

    // The same damage to a glyph no loaded codepoint reaches is not the
    // rasterizer's concern: the font stays usable.
    FontBytes f = shipped;
    const int unused = static_cast<int>(f.get(f.table("maxp") + 4, 2)) - 1;
    ASSERT_NE(f.contours(unused), 0);
    f.set(f.glyphStart(unused) + 2, 2, f.get(f.glyphStart(unused) + 6, 2) + 1);
    EXPECT_TRUE(safe(f));
}
