// libFuzzer target: whatever bytes the font check accepts, the rasterizer
// the program links (stb_truetype) must load the program's glyphs from
// without reading outside them, failing an assertion or recursing without
// end. The rasterizer's source is compiled in here, instrumented, so that
// AddressSanitizer watches its reads; the bytes are an exact-size copy, so
// one byte past the end is caught. The loading follows the GUI library's:
// look every codepoint up, size its bitmap at the largest font size with
// 2x2 oversampling, pack and draw them.

// The linked rasterizer keeps its assertions; so does its copy here, also
// in a build that defines NDEBUG.
#undef NDEBUG
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include "app/font_file_check.h"

namespace {

// The program's glyph ranges (Latin-1, Greek, dashes to ellipsis, primes).
const CodepointRange kRanges[] = {{0x20, 0xFF}, {0x370, 0x3FF}, {0x2010, 0x2027}, {0x2032, 0x2033}};
constexpr float kLargestFontPx = 18;
constexpr int kAtlasSide = 2048;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_font_check: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> font(data, data + size);
    if (!trueTypeFontIsSafe(font, kRanges)) return 0;

    if (stbtt_GetFontOffsetForIndex(font.data(), 0) != 0) fail("accepted, but not a single font");
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font.data(), 0)) fail("accepted, but the rasterizer refuses it");
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);

    std::vector<int> codepoints;
    for (const CodepointRange& r : kRanges)
        for (uint32_t cp = r.first; cp <= r.last; cp++) codepoints.push_back(static_cast<int>(cp));
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range range {};
    range.font_size = kLargestFontPx;
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    range.chardata_for_range = packed.data();

    static std::vector<unsigned char> atlas(size_t{kAtlasSide} * kAtlasSide);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, atlas.data(), kAtlasSide, kAtlasSide, 0, 1, nullptr)) fail("no packing context");
    stbtt_PackSetOversampling(&pack, 2, 2);
    std::vector<stbrp_rect> rects(codepoints.size());
    const int count = stbtt_PackFontRangesGatherRects(&pack, &info, &range, 1, rects.data());
    for (int i = 0; i < count; i++)
        if (rects[i].w > kAtlasSide / 2 || rects[i].h > kAtlasSide / 2) fail("accepted, but a glyph is huge");
    stbtt_PackFontRangesPackRects(&pack, rects.data(), count);
    stbtt_PackFontRangesRenderIntoRects(&pack, &info, &range, 1, rects.data());
    stbtt_PackEnd(&pack);
    for (int cp : codepoints) {
        const int glyph = stbtt_FindGlyphIndex(&info, cp);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    }
    return 0;
}
