// Layout text writer and reader, and file load and save.
#include "layout/layout_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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
// Whole-file limit for loadLayoutFile (a full-size bench is a few MB).
constexpr long long kMaxFileBytes = 256ll * 1024 * 1024;
// How far normalization may move a read value before the value as read
// gives way (keepReadValues): a relative step well above the writer's
// rounding, and for a lens thickness, which the edge rule recomputes from
// rounded radii and size, an absolute one that covers a 500 mm lens.
constexpr double kReadSlack = 1e-9;
constexpr double kThicknessSlackMm = 1e-5;

enum class Kind { Int, Bool, Double, Name, Lines, Eff, Bands };

struct Key {
    const char* name;
    Kind kind;
    int32_t Element::*i = nullptr;
    bool Element::*b = nullptr;
    double Element::*d = nullptr;
};

constexpr Key I(const char* n, int32_t Element::*m) { return {n, Kind::Int, m, nullptr, nullptr}; }
constexpr Key B(const char* n, bool Element::*m) { return {n, Kind::Bool, nullptr, m, nullptr}; }
constexpr Key D(const char* n, double Element::*m) { return {n, Kind::Double, nullptr, nullptr, m}; }
constexpr Key S(const char* n, Kind k) { return {n, k, nullptr, nullptr, nullptr}; }

// The 63 keys of a block, in the order they are written.
constexpr Key kKeys[] = {
    I("id", &Element::id),
    I("type", &Element::type),
    S("name", Kind::Name),
    D("x", &Element::x),
    D("y", &Element::y),
    D("angle", &Element::angle),
    D("size", &Element::size),
    B("locked", &Element::locked),
    D("piston_um", &Element::piston_um),
    I("srcKind", &Element::srcKind),
    I("specKind", &Element::specKind),
    D("wavelength", &Element::wavelength),
    S("lines", Kind::Lines),
    D("bbMin", &Element::bbMin),
    D("bbMax", &Element::bbMax),
    I("bbSamples", &Element::bbSamples),
    D("colorTemp", &Element::colorTemp),
    D("power_mW", &Element::power_mW),
    I("rays", &Element::rays),
    D("spreadDeg", &Element::spreadDeg),
    D("divergence_mrad", &Element::divergence_mrad),
    I("mShape", &Element::mShape),
    B("concave", &Element::concave),
    D("roc", &Element::roc),
    D("conic", &Element::conic),
    D("reflectivity", &Element::reflectivity),
    I("lShape", &Element::lShape),
    D("r1", &Element::r1),
    D("r2", &Element::r2),
    D("thickness", &Element::thickness),
    I("material", &Element::material),
    D("nd", &Element::nd),
    D("vd", &Element::vd),
    I("lModel", &Element::lModel),
    B("manualNodal", &Element::manualNodal),
    D("nodal1", &Element::nodal1),
    D("nodal2", &Element::nodal2),
    I("anchor", &Element::anchor),
    D("surfT", &Element::surfT),
    D("linesPerMm", &Element::linesPerMm),
    B("gratingReflective", &Element::gratingReflective),
    I("maxOrder", &Element::maxOrder),
    S("eff", Kind::Eff),
    D("splitR", &Element::splitR),
    D("splitLoss", &Element::splitLoss),
    B("cube", &Element::cube),
    B("polarizing", &Element::polarizing),
    S("bands", Kind::Bands),
    D("bandR", &Element::bandR),
    D("passT", &Element::passT),
    I("pixels", &Element::pixels),
    B("showWindow", &Element::showWindow),
    D("responsivity", &Element::responsivity),
    D("opening", &Element::opening),
    I("polKind", &Element::polKind),
    D("polAngle", &Element::polAngle),
    B("coherent", &Element::coherent),
    D("coherenceLen", &Element::coherenceLen),
    D("axisDeg", &Element::axisDeg),
    D("polT", &Element::polT),
    D("extinction", &Element::extinction),
    D("retardWaves", &Element::retardWaves),
    D("designWl", &Element::designWl),
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
static_assert(kKeyCount == 63);

int keyIndex(std::string_view key) {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        for (size_t k = 0; k < kKeyCount; k++) m.emplace(kKeys[k].name, static_cast<int>(k));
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
    for (size_t k = first; k < kKeyCount; k++) {
        const Key& key = kKeys[k];
        out += key.name;
        out += '=';
        switch (key.kind) {
        case Kind::Int: out += std::to_string(e.*key.i); break;
        case Kind::Bool: out += (e.*key.b) ? '1' : '0'; break;
        case Kind::Double: appendDouble(out, e.*key.d); break;
        case Kind::Name:
            for (char c : e.name) out += (c == '\n' || c == '\r') ? ' ' : c;
            break;
        case Kind::Lines: appendList(out, e.lines.data(), e.lines.size()); break;
        case Kind::Eff: appendList(out, e.eff, 4); break;
        case Kind::Bands:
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

using Block = std::array<std::optional<std::string_view>, kKeyCount>;

Element buildElement(const Block& block) {
    Element e;
    baseDefaults(e);
    std::string value;
    std::vector<double> list;
    for (size_t k = 0; k < kKeyCount; k++) {
        if (!block[k]) continue;
        const Key& key = kKeys[k];
        const std::string_view text = *block[k];
        switch (key.kind) {
        case Kind::Int: e.*key.i = parseInt32(text); break;
        case Kind::Bool: e.*key.b = parseInt32(text) != 0; break;
        case Kind::Double:
            value.assign(text);
            e.*key.d = std::atof(value.c_str());
            break;
        case Kind::Name: {
            size_t n = std::min(text.size(), kMaxNameBytes);
            if (n < text.size())
                while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
            e.name.assign(text.substr(0, n));
            break;
        }
        case Kind::Lines:
            value.assign(text);
            e.lines.clear();
            parseList(value, e.lines, kMaxLines);
            break;
        case Kind::Eff:
            value.assign(text);
            list.clear();
            parseList(value, list, 4);
            for (size_t j = 0; j < list.size(); j++) e.eff[j] = list[j];
            break;
        case Kind::Bands:
            value.assign(text);
            list.clear();
            parseList(value, list, 2 * kMaxBands);
            e.bands.clear();
            for (size_t j = 0; j + 1 < list.size(); j += 2) e.bands.emplace_back(list[j], list[j + 1]);
            break;
        }
    }
    if (static_cast<uint32_t>(e.type) > 10) e.type = BeamBlock;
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
    for (size_t k = 0; k < kKeyCount; k++) {
        if (kKeys[k].kind != Kind::Double) continue;
        double& field = e.*kKeys[k].d;
        const double saved = read.*kKeys[k].d;
        if (field == saved || !std::isfinite(saved)) continue;
        double slack = kReadSlack * std::max(1.0, std::fabs(saved));
        if (kKeys[k].d == &Element::thickness) slack = std::max(slack, kThicknessSlackMm);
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
        for (size_t k = 0; k < kKeyCount; k++)
            if (kKeys[k].kind == Kind::Double) q.*kKeys[k].d = tenDigits(q.*kKeys[k].d);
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
    int32_t lowest[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    std::string defaultName(int32_t type) {
        const std::string base = std::string(typeName(type)) + " ";
        int32_t& n = lowest[type];
        while (taken.count(base + std::to_string(n))) n++;
        return base + std::to_string(n);
    }
};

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

    Bench fresh;
    fresh.boardWidth = 24;
    fresh.boardDepth = 18;
    fresh.nextId = 1;
    std::unordered_set<int32_t> ids;  // ids carried by the elements added so far
    NameBook names;
    Block block;
    bool inBlock = false;

    size_t pos = lineEnd == std::string_view::npos ? all.size() : lineEnd + 1;
    while (pos < all.size()) {
        lineEnd = all.find('\n', pos);
        if (lineEnd == std::string_view::npos) lineEnd = all.size();
        std::string_view line = all.substr(pos, lineEnd - pos);
        pos = lineEnd + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.size() >= 6 && line.substr(0, 6) == "board ") {
            // As "board %d %d": a number that cannot be read leaves that
            // dimension (and the one after it) as it was.
            size_t p = 5;
            bool ok = false;
            const int32_t w = parseInt32(line, p, &ok);
            if (ok) {
                fresh.boardWidth = w;
                const int32_t d = parseInt32(line, p, &ok);
                if (ok) fresh.boardDepth = d;
            }
            fresh.boardWidth = std::max(2, std::min(120, fresh.boardWidth));
            fresh.boardDepth = std::max(2, std::min(120, fresh.boardDepth));
        } else if (line == "[element]") {
            block.fill(std::nullopt);
            inBlock = true;
        } else if (line == "[end]") {
            if (!inBlock) continue;
            inBlock = false;
            if (fresh.elements.size() >= kMaxElements) {
                if (error)
                    *error = "Too many elements in the layout file (a bench holds at most " +
                             std::to_string(kMaxElements) + ").";
                return false;
            }
            Element e = buildElement(block);
            const int32_t stored = block[0] ? parseInt32(*block[0]) : 0;
            const bool named = !e.name.empty();
            if (!named) e.name = names.defaultName(e.type);
            names.taken.insert(e.name);
            const int32_t nextBefore = fresh.nextId;
            Element& added = addElement(fresh, e);
            keepReadValues(added, e);
            settleForRoundTrip(added);
            if (stored > 0 && named && !ids.count(stored)) {
                added.id = stored;
                // nextId stays above every id; at INT32_MAX it saturates and
                // addElement falls back to unused ids.
                const int32_t above = stored < INT32_MAX ? stored + 1 : INT32_MAX;
                fresh.nextId = std::max(nextBefore, above);
            }
            ids.insert(added.id);
        } else if (inBlock && !line.empty()) {
            const size_t eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            const int k = keyIndex(line.substr(0, eq));
            if (k >= 0) block[static_cast<size_t>(k)] = line.substr(eq + 1);
        }
    }
    bench = std::move(fresh);
    return true;
}

bool loadLayoutFile(const std::string& path, Bench& bench, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "Could not open " + path;
        return false;
    }
    std::string text;
    char buf[65536];
    bool failed = false;
    bool tooLarge = false;
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        text.append(buf, n);
        if (static_cast<long long>(text.size()) > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        if (n < sizeof buf) {
            failed = std::ferror(f) != 0;  // a folder opens but cannot be read
            break;
        }
    }
    std::fclose(f);
    if (tooLarge) {
        error = "Layout file is too large: " + path;
        return false;
    }
    if (failed) {
        error = "Could not open " + path;
        return false;
    }
    return readLayout(text, bench, &error);
}

namespace {

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Devices and the like cannot be replaced by a rename: write straight in.
bool writeInPlace(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

bool saveLayoutFile(const Bench& bench, const std::string& path) {
    if (path.empty()) return false;
    const std::string text = writeLayout(bench);

    // Save through a symbolic link into the file it names, not over the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = false;
    mode_t mode = 0666;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        if (S_ISCHR(st.st_mode)) return writeInPlace(target, text);
        if (!S_ISREG(st.st_mode)) return false;
        // A rename would replace even a read-only file: respect the flag.
        if (::access(target.c_str(), W_OK) != 0) return false;
        exists = true;
        mode = st.st_mode & 07777;
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp = folder + "/." + base + ".save-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = writeAll(fd, text);
    if (ok && exists) ok = ::fchmod(fd, mode) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the data is already safe either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
