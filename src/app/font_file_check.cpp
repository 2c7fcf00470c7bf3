// TrueType check before rasterizing. It follows the reads of the
// rasterizer the GUI library links (table lookup by first match, the last
// Unicode subtable of cmap, glyph offsets from loca, outlines from glyf,
// metrics from hhea and hmtx) and fails wherever one would leave its table.
//
// Index: bounded reads (View, be); the table directory (findTables); the
// header figures (readHeader); codepoint to glyph (unicodeSubtable,
// glyphFor); outlines (readBox, simpleOutlineIsSafe, partStaysInside,
// compositeOutline, glyphHeight); the whole check (trueTypeFontIsSafe,
// trueTypeFontFileIsSafe).
#include "app/font_file_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxFontBytes = size_t{64} << 20;
// The rasterizer draws a composite glyph by recursion into its parts; real
// fonts nest a few levels, so a deeper chain (or a circle) is refused.
constexpr int kMaxComponentDepth = 8;
// Each glyph's bitmap is sized from the box in its outline header, at a
// scale that maps the line height to the font size. A box far beyond the
// line height (a damaged header) would ask for an enormous atlas.
constexpr int64_t kMaxBoxPerLineHeight = 8;

// A byte range of the file. Every read goes through be(), which gives 0
// and clears `ok` outside the range, so a check is a run of reads and one
// test of `ok` at the end.
struct View {
    const unsigned char* p = nullptr;
    uint64_t n = 0;
};

bool inside(View v, uint64_t at, uint64_t len) { return at <= v.n && len <= v.n - at; }

uint32_t be(View v, uint64_t at, int bytes, bool& ok) {
    if (!inside(v, at, static_cast<uint64_t>(bytes))) {
        ok = false;
        return 0;
    }
    uint32_t x = 0;
    for (int i = 0; i < bytes; i++) x = x << 8 | v.p[at + static_cast<uint64_t>(i)];
    return x;
}

int32_t be16s(View v, uint64_t at, bool& ok) { return static_cast<int16_t>(be(v, at, 2, ok)); }

struct Font {
    View cmap, head, hhea, hmtx, loca, glyf, maxp;
    uint32_t glyphs = 0;       // maxp numGlyphs
    uint32_t longMetrics = 0;  // hhea numberOfHMetrics
    bool longOffsets = false;  // head indexToLocFormat 1
    int64_t lineHeight = 0;    // hhea ascender - descender
};

// The seven tables the rasterizer reads, each the first of its tag (as the
// rasterizer looks them up). Every table of the directory must lie inside
// the file, so a truncated file fails here.
bool findTables(View file, Font& f) {
    bool ok = true;
    const uint32_t magic = be(file, 0, 4, ok);
    if (!ok || (magic != 0x00010000u && magic != 0x74727565u /* "true" */)) return false;
    const uint32_t count = be(file, 4, 2, ok);
    const uint64_t directoryEnd = 12 + 16 * uint64_t{count};
    if (count == 0 || !inside(file, 0, directoryEnd)) return false;
    const struct {
        const char* tag;
        View* view;
    } wanted[] = {{"cmap", &f.cmap}, {"head", &f.head}, {"hhea", &f.hhea}, {"hmtx", &f.hmtx},
                  {"loca", &f.loca}, {"glyf", &f.glyf}, {"maxp", &f.maxp}};
    bool found[std::size(wanted)] = {};
    for (uint32_t i = 0; i < count; i++) {
        const uint64_t record = 12 + 16 * uint64_t{i};
        const uint64_t offset = be(file, record + 8, 4, ok);
        const uint64_t length = be(file, record + 12, 4, ok);
        if (!ok || !inside(file, offset, length)) return false;
        for (size_t k = 0; k < std::size(wanted); k++) {
            if (found[k] || std::memcmp(file.p + record, wanted[k].tag, 4) != 0) continue;
            // The rasterizer takes offset 0 for a missing table (and, for
            // a missing glyf, reads the file as another font format).
            if (offset < directoryEnd) return false;
            *wanted[k].view = View{file.p + offset, length};
            found[k] = true;
        }
    }
    return std::all_of(std::begin(found), std::end(found), [](bool b) { return b; });
}

// Glyph count, metrics and the offset format; loca and hmtx must cover
// every glyph, as the rasterizer indexes them without a bound.
bool readHeader(Font& f) {
    bool ok = true;
    const uint32_t unitsPerEm = be(f.head, 18, 2, ok);
    const uint32_t locFormat = be(f.head, 50, 2, ok);
    f.glyphs = be(f.maxp, 4, 2, ok);
    f.lineHeight = int64_t{be16s(f.hhea, 4, ok)} - be16s(f.hhea, 6, ok);
    f.longMetrics = be(f.hhea, 34, 2, ok);
    if (!ok || locFormat > 1 || unitsPerEm < 16 || f.glyphs == 0 || f.lineHeight <= 0) return false;
    // With no long metric the rasterizer reads the one before the table.
    if (f.longMetrics == 0 || f.longMetrics > f.glyphs) return false;
    f.longOffsets = locFormat == 1;
    const uint64_t metricBytes = 4 * uint64_t{f.longMetrics} + 2 * uint64_t{f.glyphs - f.longMetrics};
    const uint64_t offsetBytes = (uint64_t{f.glyphs} + 1) * (f.longOffsets ? 4 : 2);
    return inside(f.hmtx, 0, metricBytes) && inside(f.loca, 0, offsetBytes);
}

// The rasterizer maps codepoints with the last Unicode subtable listed (a
// Unicode platform one, or Windows BMP or full repertoire). Its reads are
// bounded here by the end of the cmap table, not the subtable's own length
// field, which real fonts sometimes get wrong.
bool unicodeSubtable(const Font& f, View& subtable) {
    bool ok = true;
    const uint32_t count = be(f.cmap, 2, 2, ok);
    bool any = false;
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count && ok; i++) {
        const uint64_t record = 4 + 8 * uint64_t{i};
        const uint32_t platform = be(f.cmap, record, 2, ok);
        const uint32_t encoding = be(f.cmap, record + 2, 2, ok);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
            offset = be(f.cmap, record + 4, 4, ok);
            any = true;
        }
    }
    if (!ok || !any || !inside(f.cmap, offset, 2)) return false;
    subtable = View{f.cmap.p + offset, f.cmap.n - offset};
    return true;
}

// The glyph the rasterizer finds for a codepoint, making its reads (the
// binary searches take their steps from the subtable's header, as it
// does). Formats it does not know stop it on an assertion: not ok.
uint32_t glyphFor(View t, uint32_t cp, bool& ok) {
    const uint32_t format = be(t, 0, 2, ok);
    if (format == 0) {
        const int64_t bytes = be(t, 2, 2, ok);
        return int64_t{cp} < bytes - 6 ? be(t, 6 + uint64_t{cp}, 1, ok) : 0;
    }
    if (format == 6) {
        const uint32_t first = be(t, 6, 2, ok), count = be(t, 8, 2, ok);
        return cp >= first && cp < first + count ? be(t, 10 + 2 * uint64_t{cp - first}, 2, ok) : 0;
    }
    if (format == 4) {
        if (cp > 0xFFFF) return 0;
        const uint32_t segments = be(t, 6, 2, ok) >> 1;
        uint32_t searchRange = be(t, 8, 2, ok) >> 1;
        uint32_t entrySelector = be(t, 10, 2, ok);
        const uint32_t rangeShift = be(t, 12, 2, ok) >> 1;
        if (entrySelector > 16) ok = false;  // at most 2^16 segments to halve
        const uint64_t endCount = 14;
        uint64_t search = endCount;
        if (cp >= be(t, search + 2 * uint64_t{rangeShift}, 2, ok)) search += 2 * uint64_t{rangeShift};
        search -= 2;
        for (; entrySelector > 0 && ok; entrySelector--) {
            searchRange >>= 1;
            if (cp > be(t, search + 2 * uint64_t{searchRange}, 2, ok)) search += 2 * uint64_t{searchRange};
        }
        search += 2;
        const uint64_t item = static_cast<uint16_t>((search - endCount) >> 1);
        const uint32_t start = be(t, 14 + 2 * uint64_t{segments} + 2 + 2 * item, 2, ok);
        const uint32_t last = be(t, endCount + 2 * item, 2, ok);
        if (cp < start || cp > last) return 0;
        const uint64_t rangeOffsetAt = 14 + 6 * uint64_t{segments} + 2 + 2 * item;
        const uint32_t rangeOffset = be(t, rangeOffsetAt, 2, ok);
        if (rangeOffset == 0)
            return static_cast<uint16_t>(cp + be16s(t, 14 + 4 * uint64_t{segments} + 2 + 2 * item, ok));
        return be(t, rangeOffset + 2 * uint64_t{cp - start} + rangeOffsetAt, 2, ok);
    }
    if (format == 12 || format == 13) {
        const uint64_t groups = be(t, 12, 4, ok);
        if (!inside(t, 16, 12 * groups)) ok = false;  // every step of the search stays inside
        uint64_t low = 0, high = ok ? groups : 0;
        while (low < high) {
            const uint64_t mid = low + (high - low) / 2;
            const uint32_t first = be(t, 16 + 12 * mid, 4, ok), last = be(t, 20 + 12 * mid, 4, ok);
            if (cp < first)
                high = mid;
            else if (cp > last)
                low = mid + 1;
            else {
                const uint32_t glyph = be(t, 24 + 12 * mid, 4, ok);
                return format == 12 ? glyph + (cp - first) : glyph;
            }
        }
        return 0;
    }
    ok = false;
    return 0;
}

// A glyph's box, from its outline header: it sizes the glyph's bitmap, so
// it must not be far beyond the line height, and no point the rasterizer
// draws may lie above it: an edge wholly above a bitmap whose top is the
// baseline stops the rasterizer on an assertion. Sideways and below, it
// clips what lies outside.
struct Box {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool readBox(const Font& f, View g, Box& box) {
    bool ok = true;
    box = {be16s(g, 2, ok), be16s(g, 4, ok), be16s(g, 6, ok), be16s(g, 8, ok)};
    const int64_t most = kMaxBoxPerLineHeight * f.lineHeight;
    return ok && box.x0 <= box.x1 && box.y0 <= box.y1 && box.x1 - box.x0 <= most && box.y1 - box.y0 <= most;
}

// Contour ends, instructions, flags (with repeats) and coordinates, read
// the way the rasterizer reads them, all inside the glyph's own bytes, and
// every point within the box's height.
bool simpleOutlineIsSafe(View g, uint32_t contours, const Box& box) {
    bool ok = true;
    std::vector<uint32_t> ends(contours);
    for (uint32_t c = 0; c < contours; c++) {
        ends[c] = be(g, 10 + 2 * uint64_t{c}, 2, ok);
        if (c > 0 && ends[c] <= ends[c - 1]) return false;  // contours in order, none empty
    }
    if (!ok) return false;
    const uint32_t points = ends.back() + 1;
    uint64_t at = 12 + 2 * uint64_t{contours} + be(g, 10 + 2 * uint64_t{contours}, 2, ok);
    std::vector<uint8_t> flags(points);
    uint32_t repeat = 0;
    uint8_t flag = 0;
    for (uint32_t i = 0; i < points && ok; i++) {
        if (repeat == 0) {
            flag = static_cast<uint8_t>(be(g, at++, 1, ok));
            if (flag & 8) repeat = be(g, at++, 1, ok);
        } else {
            repeat--;
        }
        flags[i] = flag;
    }
    // Coordinates are steps from the point before: a short step (its sign
    // in the flags), a 16-bit one, or none. x for every point, then y.
    const auto walk = [&](uint8_t shortStep, uint8_t sameOrPositive, int64_t lo, int64_t hi) {
        int64_t v = 0;
        for (uint8_t fl : flags) {
            if (fl & shortStep) {
                const int64_t step = be(g, at++, 1, ok);
                v += (fl & sameOrPositive) ? step : -step;
            } else if (!(fl & sameOrPositive)) {
                v += be16s(g, at, ok);
                at += 2;
            }
            if (v < lo || v > hi) ok = false;
        }
    };
    walk(2, 16, INT16_MIN, INT16_MAX);  // kept to 16 bits, as the rasterizer stores them
    walk(4, 32, box.y0, box.y1);
    if (!ok) return false;
    // A contour that starts off the curve makes the rasterizer look at the
    // next point, which for a last one-point contour lies past the end.
    for (uint32_t c = 0; c < contours; c++) {
        const uint32_t first = c == 0 ? 0 : ends[c - 1] + 1;
        if (!(flags[first] & 1) && first + 1 >= points) return false;
    }
    return true;
}

constexpr int16_t kUnseen = -2;
constexpr int16_t kChecking = -3;

// What is known of a glyph once read.
struct GlyphState {
    int16_t height = kUnseen;  // composite nesting height, -1 bad, or kUnseen, kChecking
    bool drawn = false;        // has points, all within the height of `box`
    Box box;
};

int glyphHeight(const Font& f, uint32_t glyph, int depth, std::vector<GlyphState>& glyphs);

// Where the rasterizer puts a part's points: through the part's 2x2 matrix
// (scaled, as it does, by the length of each column), then shifted, in
// single precision, cut to 16 bits. The part's box corners bound the
// result; where the height is scaled, one unit is kept free for the
// rounding of the points between the corners.
bool partStaysInside(const Box& part, const float m[6], const Box& box) {
    const float scale = static_cast<float>(std::sqrt(m[2] * m[2] + m[3] * m[3]));
    const double margin = m[1] == 0 && m[2] == 0 && m[3] == 1 ? 0 : 1;
    double lo = 1e300, hi = -1e300;
    for (const int32_t x : {part.x0, part.x1}) {
        for (const int32_t y : {part.y0, part.y1}) {
            const double v = scale * (m[1] * static_cast<float>(x) + m[3] * static_cast<float>(y) + m[5]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return std::floor(lo) - margin >= box.y0 && std::ceil(hi) + margin <= box.y1;
}

// Parts placed by offsets (placement by matching points stops the
// rasterizer on an assertion), each part checked in turn and kept within
// the composite's height; the nesting height of the deepest part plus one,
// or -1.
int compositeOutline(const Font& f, View g, int depth, std::vector<GlyphState>& glyphs, GlyphState& self) {
    bool ok = true;
    uint64_t at = 10;
    int height = 0;
    uint32_t flags = 0;
    do {
        flags = be(g, at, 2, ok);
        const uint32_t part = be(g, at + 2, 2, ok);
        at += 4;
        if (!ok || !(flags & 2)) return -1;
        float m[6] = {1, 0, 0, 1, 0, 0};
        if (flags & 1) {
            m[4] = static_cast<float>(be16s(g, at, ok));
            m[5] = static_cast<float>(be16s(g, at + 2, ok));
            at += 4;
        } else {
            m[4] = static_cast<float>(static_cast<int8_t>(be(g, at, 1, ok)));
            m[5] = static_cast<float>(static_cast<int8_t>(be(g, at + 1, 1, ok)));
            at += 2;
        }
        const auto fixed = [&](uint64_t where) { return static_cast<float>(be16s(g, where, ok)) / 16384.0f; };
        if (flags & 0x08) {
            m[0] = m[3] = fixed(at);
            at += 2;
        } else if (flags & 0x40) {
            m[0] = fixed(at);
            m[3] = fixed(at + 2);
            at += 4;
        } else if (flags & 0x80) {
            for (int k = 0; k < 4; k++) m[k] = fixed(at + 2 * static_cast<uint64_t>(k));
            at += 8;
        }
        if (!ok) return -1;
        const int partHeight = glyphHeight(f, part, depth + 1, glyphs);
        if (partHeight < 0) return -1;
        const GlyphState& p = glyphs[part];
        if (p.drawn && !partStaysInside(p.box, m, self.box)) return -1;
        self.drawn = self.drawn || p.drawn;
        height = std::max(height, partHeight + 1);
    } while (flags & 0x20);
    return height;
}

// The glyph's outline lies inside glyf and reads safely; its composite
// nesting height (0 for a plain outline), or -1, also when it would be
// drawn more than kMaxComponentDepth levels down (it is met at `depth`).
// What is learnt is kept per glyph, so a part shared by many glyphs is
// read once and a glyph met again while its own parts are being read is a
// circle.
int glyphHeight(const Font& f, uint32_t glyph, int depth, std::vector<GlyphState>& glyphs) {
    if (glyph >= f.glyphs || depth > kMaxComponentDepth) return -1;
    if (glyphs[glyph].height >= 0)
        return depth + glyphs[glyph].height > kMaxComponentDepth ? -1 : glyphs[glyph].height;
    if (glyphs[glyph].height != kUnseen) return -1;  // failed before, or a circle
    glyphs[glyph].height = kChecking;
    GlyphState self;
    bool ok = true;
    const int entry = f.longOffsets ? 4 : 2;  // short offsets count 16-bit words
    const uint64_t scale = f.longOffsets ? 1 : 2;
    const uint64_t start = scale * be(f.loca, uint64_t{glyph} * entry, entry, ok);
    const uint64_t end = scale * be(f.loca, (uint64_t{glyph} + 1) * entry, entry, ok);
    int height = -1;
    if (ok && start <= end && end <= f.glyf.n) {
        const View g{f.glyf.p + start, end - start};
        if (start == end) {
            height = 0;  // an empty glyph: the rasterizer reads nothing
        } else if (g.n >= 10 && readBox(f, g, self.box)) {
            // Other negative counts are no composite kind the format has.
            const int32_t contours = be16s(g, 0, ok);
            if (contours > 0) {
                self.drawn = true;
                height = simpleOutlineIsSafe(g, static_cast<uint32_t>(contours), self.box) ? 0 : -1;
            } else if (contours == 0) {
                height = 0;
            } else if (contours == -1) {
                height = compositeOutline(f, g, depth, glyphs, self);
            }
        }
    }
    self.height = static_cast<int16_t>(height);
    glyphs[glyph] = self;
    return height;
}

}  // namespace

bool trueTypeFontIsSafe(std::span<const unsigned char> file, std::span<const CodepointRange> ranges) {
    if (file.size() > kMaxFontBytes) return false;
    const View all{file.data(), file.size()};
    Font f;
    View subtable;
    if (!findTables(all, f) || !readHeader(f) || !unicodeSubtable(f, subtable)) return false;
    std::vector<GlyphState> glyphs(f.glyphs);
    if (glyphHeight(f, 0, 0, glyphs) < 0) return false;  // the missing-glyph outline
    for (const CodepointRange& r : ranges) {
        for (uint64_t cp = r.first; cp <= r.last; cp++) {
            bool ok = true;
            const uint32_t glyph = glyphFor(subtable, static_cast<uint32_t>(cp), ok);
            if (!ok) return false;
            if (glyph != 0 && glyphHeight(f, glyph, 0, glyphs) < 0) return false;
        }
    }
    return true;
}

bool trueTypeFontFileIsSafe(const std::string& path, std::span<const CodepointRange> ranges) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    size_t n = 0;
    while (data.size() <= kMaxFontBytes && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    return !failed && trueTypeFontIsSafe(data, ranges);
}
