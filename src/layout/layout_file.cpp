// Layout text writer and reader.
//
// Index: limits of a read bench; the writer (appendDouble, appendFields);
// value parsing (parseInt32, parseList); building an element from a block
// (buildElement); keeping a saved bench's text stable on reading
// (keepReadValues, settleForRoundTrip); default names (NameBook); the line
// loop (readBoardLine, addBlockElement, readLayout).
#include "layout/layout_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/element_fields.h"
#include "model/normalize.h"

namespace {

// A bench read from outside input is bounded so that a hostile file cannot
// make every later step (tracing, drawing, the edit history) unusable.
constexpr size_t kMaxElements = kMaxBenchElements;
// The properties panel refuses more than 40 lines and 12 bands; a file is
// held to the same, so the tracer never samples an unbounded list.
constexpr size_t kMaxLines = 40;
constexpr size_t kMaxBands = 12;
// Names are labels (the properties panel edits 127 bytes); a longer one is
// cut at a character boundary so a megabyte line cannot become a label.
constexpr size_t kMaxNameBytes = 1024;
// How far normalization may move a read value before the value as read
// gives way (keepReadValues): a relative step well above the writer's
// rounding, and for a lens thickness, which the edge rule recomputes from
// rounded radii and size, an absolute one that covers a 500 mm lens.
constexpr double kReadSlack = 1e-9;
constexpr double kThicknessSlackMm = 1e-5;

int keyIndex(std::string_view key) {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        for (size_t k = 0; k < kElementFieldCount; k++) m.emplace(kElementFields[k].key, static_cast<int>(k));
        return m;
    }();
    const auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
}

// "%.10g"; to_chars with ten digits in general format is specified to give
// the same text, several times faster (the frame driver writes every frame).
void appendDouble(std::string& out, double v) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    out.append(buf, r.ptr);
}

void appendList(std::string& out, const double* v, size_t n) {
    for (size_t k = 0; k < n; k++) {
        if (k) out += ' ';
        appendDouble(out, v[k]);
    }
}

// Everything of a block after its id line, so that the reader can compare
// an element's text before and after a read-back.
void appendFields(std::string& out, const Element& e, size_t first) {
    for (size_t k = first; k < kElementFieldCount; k++) {
        const ElementField& key = kElementFields[k];
        out += key.key;
        out += '=';
        switch (key.kind) {
        case FieldKind::Int: out += std::to_string(e.*key.i); break;
        case FieldKind::Bool: out += (e.*key.b) ? '1' : '0'; break;
        case FieldKind::Double: appendDouble(out, e.*key.d); break;
        case FieldKind::Name:
            for (char c : e.name) out += (c == '\n' || c == '\r') ? ' ' : c;
            break;
        case FieldKind::Lines: appendList(out, e.lines.data(), e.lines.size()); break;
        case FieldKind::Eff: appendList(out, e.eff, 4); break;
        case FieldKind::Bands:
            for (size_t j = 0; j < e.bands.size(); j++) {
                if (j) out += ' ';
                appendDouble(out, e.bands[j].first);
                out += ' ';
                appendDouble(out, e.bands[j].second);
            }
            break;
        }
        out += '\n';
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// atol's tolerance (leading blanks, optional sign, digits up to the first
// other character, none gives 0) without its overflow: saturates to int32.
// Sets *ok to whether any digit was found.
int32_t parseInt32(std::string_view s, size_t& pos, bool* ok = nullptr) {
    while (pos < s.size() && isSpace(s[pos])) pos++;
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
    long long v = 0;
    bool digits = false;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        digits = true;
        if (v <= INT32_MAX) v = v * 10 + (s[pos] - '0');  // stops growing once out of range
        pos++;
    }
    if (ok) *ok = digits;
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t parseInt32(std::string_view s) {
    size_t pos = 0;
    return parseInt32(s, pos);
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Numbers one after another until the first token that is not a number,
// keeping at most `limit` of them.
void parseList(const std::string& s, std::vector<double>& out, size_t limit) {
    const char* p = s.c_str();
    while (out.size() < limit) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
}

using Block = std::array<std::optional<std::string_view>, kElementFieldCount>;

Element buildElement(const Block& block) {
    Element e;
    baseDefaults(e);
    std::string value;
    std::vector<double> list;
    for (size_t k = 0; k < kElementFieldCount; k++) {
        if (!block[k]) continue;
        const ElementField& key = kElementFields[k];
        const std::string_view text = *block[k];
        switch (key.kind) {
        case FieldKind::Int: e.*key.i = parseInt32(text); break;
        case FieldKind::Bool: e.*key.b = parseInt32(text) != 0; break;
        case FieldKind::Double:
            value.assign(text);
            e.*key.d = std::atof(value.c_str());
            break;
        case FieldKind::Name: {
            // A character has at most three continuation bytes: walking back
            // further would only eat a run of stray ones, down to nothing.
            size_t n = std::min(text.size(), kMaxNameBytes);
            for (int back = 0; back < 3 && n > 0 && n < text.size() && isContinuation(text[n]); back++)
                n--;
            e.name.assign(text.substr(0, n));
            break;
        }
        case FieldKind::Lines:
            value.assign(text);
            e.lines.clear();
            parseList(value, e.lines, kMaxLines);
            break;
        case FieldKind::Eff:
            value.assign(text);
            list.clear();
            parseList(value, list, 4);
            for (size_t j = 0; j < list.size(); j++) e.eff[j] = list[j];
            break;
        case FieldKind::Bands:
            value.assign(text);
            list.clear();
            parseList(value, list, 2 * kMaxBands);
            e.bands.clear();
            for (size_t j = 0; j + 1 < list.size(); j += 2) e.bands.emplace_back(list[j], list[j + 1]);
            break;
        }
    }
    if (static_cast<uint32_t>(e.type) >= kElementTypeCount) e.type = BeamBlock;
    return e;
}

double tenDigits(double v) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

// A saved bench must read back to the text it was saved as (undo compares
// the two). Normalizing the read values can move one across a printing
// step although the bench it was written from was in range: a radius floor
// computed from the rounded size, an edge thickness from rounded radii.
// Where the move is that small, keep the value as read.
void keepReadValues(Element& e, const Element& read) {
    for (const ElementField& key : kElementFields) {
        if (key.kind != FieldKind::Double) continue;
        double& field = e.*key.d;
        const double saved = read.*key.d;
        if (field == saved || !std::isfinite(saved)) continue;
        double slack = kReadSlack * std::max(1.0, std::fabs(saved));
        if (key.d == &Element::thickness) slack = std::max(slack, kThicknessSlackMm);
        if (std::fabs(field - saved) > slack) continue;
        if (tenDigits(field) != tenDigits(saved)) field = saved;
    }
}

// Normalization is not always stable under the ten digits the writer keeps
// (a lens thickened to a 0.5 mm edge, an efficiency divided by its sum, a
// radius floor that depends on the size): reading the saved text can nudge a
// value across a printing boundary. Settle the element so that its text,
// read back and normalized, prints the same again, which undo relies on.
void settleForRoundTrip(Element& e) {
    std::string before;
    appendFields(before, e, 1);
    std::string after;
    for (int pass = 0; pass < 8; pass++) {
        Element q = e;
        for (const ElementField& key : kElementFields)
            if (key.kind == FieldKind::Double) q.*key.d = tenDigits(q.*key.d);
        for (double& v : q.lines) v = tenDigits(v);
        for (double& v : q.eff) v = tenDigits(v);
        for (auto& b : q.bands) {
            b.first = tenDigits(b.first);
            b.second = tenDigits(b.second);
        }
        const Element rounded = q;
        normalizeElement(q);
        keepReadValues(q, rounded);
        after.clear();
        appendFields(after, q, 1);
        if (after == before) return;
        e = std::move(q);
        before.swap(after);
    }
}

// Default names without the quadratic search of addElement: names on the
// fresh bench only accumulate, so the lowest free number of a type never
// decreases.
struct NameBook {
    std::unordered_set<std::string> taken;
    int32_t lowest[kElementTypeCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    std::string defaultName(int32_t type) {
        const std::string base = std::string(typeName(type)) + " ";
        int32_t& n = lowest[type];
        while (taken.count(base + std::to_string(n))) n++;
        return base + std::to_string(n);
    }
};

// As "board %d %d": a number that cannot be read leaves that dimension (and
// the one after it) as it was; both are then held to 2..120 inches.
void readBoardLine(std::string_view line, Bench& bench) {
    size_t p = 5;
    bool ok = false;
    const int32_t w = parseInt32(line, p, &ok);
    if (ok) {
        bench.boardWidth = w;
        const int32_t d = parseInt32(line, p, &ok);
        if (ok) bench.boardDepth = d;
    }
    bench.boardWidth = std::max(2, std::min(120, bench.boardWidth));
    bench.boardDepth = std::max(2, std::min(120, bench.boardDepth));
}

// What the reader carries from line to line.
struct ReadState {
    Bench fresh;
    std::unordered_set<int32_t> ids;  // ids carried by the elements added so far
    NameBook names;
    Block block;
    bool inBlock = false;
};

// Adds the element of the closed block; it keeps the id the block stored
// when that id is positive and free and the block named the element.
void addBlockElement(ReadState& s) {
    Element e = buildElement(s.block);
    const int32_t stored = s.block[0] ? parseInt32(*s.block[0]) : 0;
    const bool named = !e.name.empty();
    if (!named) e.name = s.names.defaultName(e.type);
    s.names.taken.insert(e.name);
    const int32_t nextBefore = s.fresh.nextId;
    Element& added = addElement(s.fresh, e);
    keepReadValues(added, e);
    settleForRoundTrip(added);
    if (stored > 0 && named && !s.ids.count(stored)) {
        added.id = stored;
        // nextId stays above every id; at INT32_MAX it saturates and
        // addElement falls back to unused ids.
        const int32_t above = stored < INT32_MAX ? stored + 1 : INT32_MAX;
        s.fresh.nextId = std::max(nextBefore, above);
    }
    s.ids.insert(added.id);
}

}  // namespace

std::string writeLayout(const Bench& bench) {
    std::string out;
    out.reserve(64 + bench.elements.size() * 1400);
    out += "LUMESTACK 1\n";
    out += "board " + std::to_string(bench.boardWidth) + " " + std::to_string(bench.boardDepth) + "\n";
    for (const Element& e : bench.elements) {
        out += "[element]\nid=";
        out += std::to_string(e.id);
        out += '\n';
        appendFields(out, e, 1);
        out += "[end]\n";
    }
    return out;
}

bool readLayout(const std::string& text, Bench& bench, std::string* error) {
    const std::string_view all(text);
    size_t lineEnd = all.find('\n');
    const std::string_view first = all.substr(0, lineEnd);
    if (all.empty() || first.size() < 9 ||
        (first.substr(0, 9) != "LUMESTACK" && first.substr(0, 9) != "GLINTWORK")) {
        if (error) *error = "Not a Lumestack layout file.";
        return false;
    }

    ReadState s;
    s.fresh.boardWidth = 24;
    s.fresh.boardDepth = 18;
    s.fresh.nextId = 1;
    size_t pos = lineEnd == std::string_view::npos ? all.size() : lineEnd + 1;
    while (pos < all.size()) {
        lineEnd = all.find('\n', pos);
        if (lineEnd == std::string_view::npos) lineEnd = all.size();
        std::string_view line = all.substr(pos, lineEnd - pos);
        pos = lineEnd + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.size() >= 6 && line.substr(0, 6) == "board ") {
            readBoardLine(line, s.fresh);
        } else if (line == "[element]") {
            s.block.fill(std::nullopt);
            s.inBlock = true;
        } else if (line == "[end]") {
            if (!s.inBlock) continue;
            s.inBlock = false;
            if (s.fresh.elements.size() >= kMaxElements) {
                if (error)
                    *error = "Too many elements in the layout file (a bench holds at most " +
                             std::to_string(kMaxElements) + ").";
                return false;
            }
            addBlockElement(s);
        } else if (s.inBlock && !line.empty()) {
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            const int k = keyIndex(line.substr(0, eq));
            if (k >= 0) s.block[static_cast<size_t>(k)] = line.substr(eq + 1);
        }
    }
    bench = std::move(s.fresh);
    return true;
}
