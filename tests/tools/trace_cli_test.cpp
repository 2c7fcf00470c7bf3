// Runs the built lumestack-trace as a process and checks what it prints and
// writes against the library it is built from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "detectors/bench_evaluation.h"
#include "examples/examples.h"
#include "layout/layout_file.h"
#include "optics/geometry.h"
#include "support/run_process.h"

namespace fs = std::filesystem;

namespace {

// LUMESTACK_BINARY_DIR must expand to a string literal, since the two parts are joined at compile
// time.
const std::string kTool = LUMESTACK_BINARY_DIR "/lumestack-trace";

// Takes the arguments without the program path, which is put in front here. The tool inherits this
// process's environment and gets an empty standard input.
ProcessResult runTool(std::vector<std::string> args) {
    args.insert(args.begin(), kTool);
    return runProcess(args);
}

// ---------------------------------------------------------------- JSON
// A strict reader (RFC 8259): no trailing commas, no leading zeros, no
// bare control characters, valid UTF-8, nothing after the value.
struct Json {
    // Says which of the fields below counts. The others keep their defaults, so reading b from a
    // Number gives false and records no failure.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> items;
    // Kept in the order of the text, with repeated keys left in; the lookups below find the first.
    std::vector<std::pair<std::string, Json>> members;

    // A missing key fails the test but does not stop it: the shared Null value is returned, so a
    // chain such as j["trace"]["emitted"] can go on. It is static because the caller gets a
    // reference.
    const Json& operator[](const std::string& key) const {
        for (const auto& [k, v] : members)
            if (k == key) return v;
        static const Json missing{};
        ADD_FAILURE() << "missing key " << key;
        return missing;
    }
    // Asks without recording a failure, for tests that expect a key to be absent.
    bool has(const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return true;
        return false;
    }
};

// A recursive descent reader with i as its one cursor. A reading method returns true with i just
// past what it took, or false with error set; after a failure the position and the partly filled
// output are of no further use. The text is held by reference and must outlive the reader.
struct JsonReader {
    const std::string& t;
    size_t i = 0;
    std::string error;

    bool fail(const std::string& why) {
        // Only the first reason is kept. It is the innermost one, so a caller that fails in turn,
        // as value does with "expected key", does not hide what really went wrong.
        if (error.empty()) error = why + " at offset " + std::to_string(i);
        return false;
    }
    // JSON allows just these four characters between tokens; isspace would also let through a
    // vertical tab or a form feed.
    void space() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) i++;
    }
    bool literal(const char* word) {
        const size_t n = std::char_traits<char>::length(word);
        // A text that ends early compares unequal, so "nul" fails without a length check. What
        // follows the word is left to the caller: in "truex" the x is refused as text after the
        // value.
        if (t.compare(i, n, word) != 0) return fail("bad literal");
        i += n;
        return true;
    }
    // Reads exactly four digits, each shifting the earlier ones up by four bits: "00e9" goes 0, 0,
    // 0xE, 0xE9. The length is checked first, so the loop cannot run past the end.
    bool hex4(unsigned& v) {
        if (i + 4 > t.size()) return fail("short \\u escape");
        v = 0;
        for (int k = 0; k < 4; k++) {
            const char c = t[i++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return fail("bad hex digit");
        }
        return true;
    }
    // Checks one multi-byte character at i and copies its bytes unchanged. For C3 A9 the lead byte
    // gives length 2 and the bits 0x03, and the next byte makes it (0x03 << 6) | 0x29 = 0xE9.
    bool utf8(std::string& out) {
        const unsigned char c = t[i];
        // Bytes from 0xF5 up also pass the 0xE0 test and get length 3, so the next line has to
        // refuse them by value. Stray continuation bytes and 0xC0 and 0xC1, which could only start
        // overlong forms, get 0.
        int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (c >= 0xF5 || len == 0) return fail("invalid UTF-8 lead byte");
        if (i + len > t.size()) return fail("truncated UTF-8");
        unsigned cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (int k = 1; k < len; k++) {
            const unsigned char d = t[i + k];
            if ((d & 0xC0) != 0x80) return fail("invalid UTF-8 continuation");
            cp = (cp << 6) | (d & 0x3F);
        }
        // The smallest code point that needs this length. E0 80 AF decodes to 0x2F, below 0x800,
        // and is refused as overlong; ED A0 80 decodes to 0xD800 and is refused as a surrogate.
        const unsigned minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("invalid UTF-8 code point");
        out.append(t, i, len);
        i += len;
        return true;
    }
    // Reads from the opening quote to just past the closing one and appends the decoded text to
    // out. The callers make sure that i is inside the text.
    bool string(std::string& out) {
        if (t[i] != '"') return fail("expected string");
        i++;
        while (true) {
            if (i >= t.size()) return fail("unterminated string");
            // Unsigned, because with a signed char the bytes from 0x80 up would be negative and be
            // taken for control characters instead of reaching utf8.
            const unsigned char c = t[i];
            if (c == '"') {
                i++;
                return true;
            }
            if (c < 0x20) return fail("bare control character");
            if (c == '\\') {
                if (++i >= t.size()) return fail("bad escape");
                const char e = t[i++];
                switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned v = 0;
                    if (!hex4(v)) return false;
                    // Refused even where two such escapes would form a valid pair, so the tool's
                    // output must not contain them.
                    if (v >= 0xD800 && v <= 0xDFFF) return fail("surrogate escape");
                    if (v < 0x80) out += static_cast<char>(v);
                    else out += "?";  // only control characters are escaped by the tool
                    break;
                }
                default: return fail("bad escape");
                }
            } else if (c >= 0x80) {
                if (!utf8(out)) return false;
            } else {
                out += static_cast<char>(c);
                i++;
            }
        }
    }
    // Walks the JSON grammar by hand and hands only the matched span to strtod, which by itself
    // would also take "inf", hexadecimal or a leading '+'.
    bool number(double& v) {
        const size_t start = i;
        if (t[i] == '-') i++;
        if (i >= t.size()) return fail("bad number");
        // A leading zero ends the integer part. In "[01]" the number is therefore just 0, and the
        // array then meets '1' where it wants ',' or ']'.
        if (t[i] == '0') {
            i++;
        } else if (t[i] >= '1' && t[i] <= '9') {
            while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) i++;
        } else {
            return fail("bad number");
        }
        if (i < t.size() && t[i] == '.') {
            i++;
            if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
                return fail("bad fraction");
            while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) i++;
        }
        if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
            i++;
            if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
            if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])))
                return fail("bad exponent");
            while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) i++;
        }
        // The tests compare figures for equality, so this conversion has to give back the very
        // double that was printed; that works as long as the text has enough digits to single it
        // out.
        v = std::strtod(t.substr(start, i - start).c_str(), nullptr);
        return true;
    }
    // Reads one value of whatever kind its first character announces and calls itself for nested
    // ones. The outermost value has depth 0, so depth 64 is still read and 65 is refused, which
    // bounds the recursion on broken output.
    bool value(Json& out, int depth) {
        if (depth > 64) return fail("too deep");
        space();
        if (i >= t.size()) return fail("unexpected end");
        const char c = t[i];
        if (c == '{') {
            out.kind = Json::Object;
            i++;
            space();
            // The empty object is handled before the loop because the loop demands a key on each
            // round. That is also how {"a": 1,} is refused: after the comma it finds '}' where a
            // key must start.
            if (i < t.size() && t[i] == '}') return ++i, true;
            while (true) {
                space();
                std::string key;
                // The "expected key" text is seen only when the input ends here; otherwise string
                // has already set its own reason.
                if (i >= t.size() || !string(key)) return fail("expected key");
                space();
                if (i >= t.size() || t[i] != ':') return fail("expected ':'");
                i++;
                Json v;
                if (!value(v, depth + 1)) return false;
                out.members.emplace_back(std::move(key), std::move(v));
                space();
                if (i < t.size() && t[i] == ',') { i++; continue; }
                if (i < t.size() && t[i] == '}') return ++i, true;
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            out.kind = Json::Array;
            i++;
            space();
            // As for objects, only a bracket straight after the opening one may close an empty
            // array. In "[1,]" the loop asks for another value and number refuses the ']'.
            if (i < t.size() && t[i] == ']') return ++i, true;
            while (true) {
                Json v;
                if (!value(v, depth + 1)) return false;
                out.items.push_back(std::move(v));
                space();
                if (i < t.size() && t[i] == ',') { i++; continue; }
                if (i < t.size() && t[i] == ']') return ++i, true;
                return fail("expected ',' or ']'");
            }
        }
        // The comma expressions set the kind first and return the result of the last call. A
        // failed read thus leaves a kind behind, so out counts only when true comes back.
        if (c == '"') return out.kind = Json::String, string(out.s);
        if (c == 't') return out.kind = Json::Bool, out.b = true, literal("true");
        if (c == 'f') return out.kind = Json::Bool, out.b = false, literal("false");
        if (c == 'n') return out.kind = Json::Null, literal("null");
        // Whatever starts no other kind is tried as a number, so a stray letter is reported as
        // "bad number".
        out.kind = Json::Number;
        return number(out.n);
    }
};

// Accepts the text only if it is a single value with nothing but white space around it. The reader
// appends to out, so pass a fresh Json when its contents matter; error is written only on failure.
bool parseJson(const std::string& text, Json& out, std::string& error) {
    JsonReader r{text, 0, {}};
    if (!r.value(out, 0)) {
        error = r.error;
        return false;
    }
    r.space();
    // For "[1] 2" the value ends at offset 3 and the blank moves i to 4, short of the size 5, so
    // the text is refused.
    if (r.i != text.size()) {
        error = "text after the value";
        return false;
    }
    return true;
}

// A number field; null stands for a non-finite figure.
double num(const Json& j) {
    // Infinity equals itself, so a null matches an infinite figure from the library in EXPECT_EQ;
    // a NaN there would match nothing. A missing key also comes through here, after operator[] has
    // recorded it.
    if (j.kind == Json::Null) return INFINITY;
    // Does not stop the test: a value of another kind is reported here and then read as 0.
    EXPECT_EQ(j.kind, Json::Number);
    return j.n;
}

// ---------------------------------------------------------------- XML
// Well-formedness as far as the picture needs it: one root, balanced and
// properly nested tags, quoted attributes without '<', unique attribute
// names, and '&' only in the predefined or numeric entities.
bool entityAt(const std::string& t, size_t i) {
    // Expects i at the '&'. The semicolon is part of each comparison, so "&amp" without one is
    // refused.
    for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (t.compare(i, std::char_traits<char>::length(e), e) == 0) return true;
    if (t.compare(i, 2, "&#") != 0) return false;
    size_t k = i + 2;
    const bool hex = k < t.size() && t[k] == 'x';
    if (hex) k++;
    const size_t digits = k;
    while (k < t.size() && (hex ? std::isxdigit(static_cast<unsigned char>(t[k]))
                                : std::isdigit(static_cast<unsigned char>(t[k]))))
        k++;
    // At least one digit and the closing semicolon are required. For "&#233;" k starts two past
    // the '&' and stops on the ';' three digits later; "&#;" has no digits and fails.
    return k > digits && k < t.size() && t[k] == ';';
}

// Scans once from left to right, with i at the start of the next character or tag and the names of
// the elements still open on a stack. It stops at the first problem; error is left alone on
// success.
bool checkXml(const std::string& t, std::string& error) {
    auto fail = [&](const std::string& why, size_t at) {
        error = why + " at offset " + std::to_string(at);
        return false;
    };
    auto isName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
               c == '.';
    };
    std::vector<std::string> open;
    int roots = 0;
    size_t i = 0;
    // A prolog counts only at the very start. Elsewhere "<?" ends up as a tag without a name, and
    // so does "<!" unless it opens a comment.
    if (t.compare(0, 5, "<?xml") == 0) {
        i = t.find("?>");
        if (i == std::string::npos) return fail("unterminated prolog", 0);
        i += 2;
    }
    while (i < t.size()) {
        if (t[i] != '<') {
            if (t[i] == '&' && !entityAt(t, i)) return fail("bare '&' in text", i);
            if (t[i] == '>') return fail("bare '>' in text", i);
            // White space is the only text allowed before or after the root, such as the line
            // break behind the prolog.
            if (open.empty() && !std::isspace(static_cast<unsigned char>(t[i])))
                return fail("text outside the root", i);
            i++;
            continue;
        }
        if (t.compare(i, 4, "<!--") == 0) {
            const size_t end = t.find("-->", i);
            if (end == std::string::npos) return fail("unterminated comment", i);
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < t.size() && t[i + 1] == '/';
        size_t k = i + (closing ? 2 : 1);
        const size_t nameStart = k;
        while (k < t.size() && isName(t[k])) k++;
        const std::string name = t.substr(nameStart, k - nameStart);
        if (name.empty()) return fail("tag without a name", i);
        if (closing) {
            while (k < t.size() && std::isspace(static_cast<unsigned char>(t[k]))) k++;
            if (k >= t.size() || t[k] != '>') return fail("bad end tag", i);
            // In "<a><b></a></b>" the stack is a, b when </a> arrives, so the top does not match.
            // The emptiness test must come first, since back() on an empty vector is undefined.
            if (open.empty() || open.back() != name) return fail("mismatched </" + name + ">", i);
            open.pop_back();
            i = k + 1;
            continue;
        }
        std::vector<std::string> attributes;
        bool selfClosing = false;
        while (true) {
            // Remembers where the name or the last value ended. If k has not moved and the tag
            // does not end there, two attributes touch, as in x="1"y="2".
            const size_t before = k;
            while (k < t.size() && std::isspace(static_cast<unsigned char>(t[k]))) k++;
            if (k >= t.size()) return fail("unterminated tag", i);
            if (t[k] == '>') break;
            if (t.compare(k, 2, "/>") == 0) {
                selfClosing = true;
                // Steps onto the '>' so that both ways out of the loop leave k there, and i = k +
                // 1 is right for either.
                k++;
                break;
            }
            if (k == before) return fail("attributes must be separated", k);
            const size_t a = k;
            while (k < t.size() && isName(t[k])) k++;
            const std::string attr = t.substr(a, k - a);
            // The '=' must follow the name directly: a name without a value and a blank before the
            // '=' are both refused.
            if (attr.empty() || k >= t.size() || t[k] != '=') return fail("bad attribute", a);
            for (const std::string& seen : attributes)
                if (seen == attr) return fail("repeated attribute " + attr, a);
            attributes.push_back(attr);
            k++;
            if (k >= t.size() || (t[k] != '"' && t[k] != '\'')) return fail("unquoted value", k);
            // Only the same kind of quote ends the value, so the other kind may stand inside it.
            const char quote = t[k++];
            while (k < t.size() && t[k] != quote) {
                if (t[k] == '<') return fail("'<' in attribute value", k);
                if (t[k] == '&' && !entityAt(t, k)) return fail("bare '&' in attribute", k);
                k++;
            }
            if (k >= t.size()) return fail("unterminated attribute value", a);
            k++;
        }
        // Counts tags that start while nothing is open. The stack alone would miss the second root
        // in "<a/><b/>", since self-closing tags are not pushed.
        if (open.empty() && ++roots > 1) return fail("second root element", i);
        if (!selfClosing) open.push_back(name);
        i = k + 1;
    }
    if (!open.empty()) return fail("unclosed <" + open.back() + ">", t.size());
    // Reached with a count of 0 for an empty text or one holding only a prolog, comments or
    // blanks.
    if (roots != 1) return fail("no root element", 0);
    return true;
}

// A file that cannot be opened gives an empty text, not an error; checkXml then reports that it
// has no root element.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A directory that lives as long as the object. Its name depends on the tag alone, so tests that
// may run at the same time need different tags. Do not copy one: the first copy destroyed would
// remove the directory under the other.
struct TempDir {
    fs::path path;
    explicit TempDir(const char* tag) {
        path = fs::temp_directory_path() / (std::string("lumestack-trace-test-") + tag);
        // Clears what a run that was killed before the destructor may have left, so that a test
        // starts with an empty directory.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

// Checks the checkers: the tests below trust parseJson and checkXml to refuse bad output, so each
// text here breaks a rule and must be turned down.
TEST(TraceCliCheckers, RejectMalformedText) {
    Json j;
    std::string error;
    // The fourth text holds a real tab inside the string and the seventh a lone 0xFF byte, because
    // the compiler resolves those escapes before the reader sees them.
    for (const char* bad : {"{\"a\": 1,}", "[01]", "{\"a\" 1}", "\"x\ty\"", "[1] 2", "nul",
                            "\"\xff\"", "[1.]", "{'a': 1}"})
        EXPECT_FALSE(parseJson(bad, j, error)) << bad;
    EXPECT_TRUE(parseJson("{\"a\": [1, -0.5e-3, true, null, \"\\u00e9\"]}", j, error)) << error;

    for (const char* bad : {"<a><b></a></b>", "<a x=1/>", "<a>&</a>", "<a x=\"<\"/>", "<a/><b/>",
                            "<a>", "<a x=\"1\" x=\"2\"/>"})
        EXPECT_FALSE(checkXml(bad, error)) << bad;
    // Good input matters as much, since a checker that refused everything would pass the loop
    // above. This one has a prolog, single quotes, a self-closing tag and both kinds of entity.
    EXPECT_TRUE(checkXml("<?xml version=\"1.0\"?>\n<a x='1'><b/>t &amp; &#233;</a>\n", error))
        << error;
}

// Runs the tool and evaluates the same example in this process, then compares the printed figures
// with the library's for equality, without a tolerance. The command line sets no trace options,
// because the library side uses a default TraceSettings.
TEST(TraceCli, ExampleFiguresMatchTheLibrary) {
    const ProcessResult run = runTool({"--example", "0", "--profile"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    Json j;
    std::string error;
    ASSERT_TRUE(parseJson(run.out, j, error)) << error;

    const Bench bench = buildExample(0);
    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    evaluateBench(bench, TraceSettings{}, true, result, readouts);

    EXPECT_EQ(num(j["board"]["width"]), 24);
    EXPECT_EQ(num(j["board"]["depth"]), 18);
    EXPECT_EQ(num(j["elementCount"]), static_cast<double>(bench.elements.size()));
    const Json& settings = j["settings"];
    // Written out as numbers instead of read from TraceSettings, so that a changed default shows
    // up here and has to be changed on purpose.
    EXPECT_EQ(num(settings["maxInteractions"]), 40);
    EXPECT_EQ(num(settings["dropFraction"]), 0.001);
    EXPECT_EQ(num(settings["segmentLimit"]), 400000);
    EXPECT_EQ(num(settings["beyondBoard"]), 150);
    EXPECT_TRUE(settings["interference"].b);

    // Every figure reads back to exactly the library's double.
    const Json& tr = j["trace"];
    EXPECT_EQ(num(tr["emitted"]), result.emitted);
    EXPECT_EQ(num(tr["onDetectors"]), result.onDetectors);
    EXPECT_EQ(num(tr["absorbed"]), result.absorbed);
    EXPECT_EQ(num(tr["leftBench"]), result.leftBench);
    EXPECT_EQ(num(tr["sourceRays"]), 135);
    EXPECT_EQ(num(tr["segments"]), static_cast<double>(result.segments.size()));
    // The flag reads false for a value of another kind too, but a missing key fails on its own
    // through operator[].
    EXPECT_FALSE(tr["limitReached"].b);

    // ASSERT, because items[1] is read below and must exist.
    ASSERT_EQ(j["lenses"].items.size(), 2u);
    const Element& focuser = *findElement(bench, 4);
    const LensData d = lensData(focuser, referenceWavelength);
    const Json& lens = j["lenses"].items[1];
    EXPECT_EQ(lens["name"].s, "Focusing lens f=150");
    EXPECT_EQ(num(lens["efl"]), d.efl);
    EXPECT_EQ(num(lens["nodalRear"]), d.nodalRear);
    EXPECT_EQ(num(lens["glassIndex"]), d.glassIndex);

    ASSERT_EQ(j["detectors"].items.size(), 1u);
    const Json& det = j["detectors"].items[0];
    // The readouts are keyed by element id, the same 5 that the tool prints as "id" below. at()
    // throws if it is missing, which fails the test.
    const DetectorReadout& r = readouts.at(5);
    EXPECT_EQ(num(det["id"]), 5);
    EXPECT_EQ(det["name"].s, "Line sensor");
    struct Field {
        const char* key;
        double value;
    };
    // Naming Field in the first entry lets the compiler deduce the list's type; the other entries
    // are converted to it. The key is printed on failure, as the line number is the same for all
    // of them.
    for (const Field& f : {Field{"power", r.power}, {"rawPower", r.rawPower},
                           {"centroid", r.centroid}, {"rmsWidth", r.rmsWidth},
                           {"fwhm", r.fwhm}, {"peakIrradiance", r.peakIrradiance},
                           {"rayCount", static_cast<double>(r.rayCount)},
                           {"minWavelength", r.minWavelength}, {"maxWavelength", r.maxWavelength},
                           {"s1", r.s1}, {"degreeOfPolarization", r.degreeOfPolarization},
                           {"wavelengthAtStart", r.wavelengthAtStart},
                           {"wavelengthAtEnd", r.wavelengthAtEnd},
                           {"spectrumMin", r.spectrumMin}, {"spectrumMax", r.spectrumMax},
                           {"pixels", 512}})
        EXPECT_EQ(num(det[f.key]), f.value) << f.key;
    EXPECT_EQ(det["dispersionValid"].b, r.dispersionValid);
    EXPECT_EQ(det["dispersionReversed"].b, r.dispersionReversed);
    // The sizes must agree before the loop indexes both lists side by side.
    ASSERT_EQ(det["spectrumLines"].items.size(), r.spectrumLines.size());
    for (size_t k = 0; k < r.spectrumLines.size(); k++) {
        EXPECT_EQ(num(det["spectrumLines"].items[k]["wavelength"]), r.spectrumLines[k].wavelength);
        EXPECT_EQ(num(det["spectrumLines"].items[k]["power"]), r.spectrumLines[k].power);
    }
    ASSERT_EQ(det["profile"].items.size(), r.profile.size());
    // Samples are compared as floats. A float 0.1 printed as "0.1" reads back as the double 0.1,
    // which differs from the float widened to double, but narrowing it gives the same float again.
    // ASSERT stops at the first difference instead of reporting hundreds.
    for (size_t k = 0; k < r.profile.size(); k++)
        ASSERT_EQ(static_cast<float>(num(det["profile"].items[k])), r.profile[k]) << k;
}

// A detector without hits keeps no profile in memory; the tool still
// prints its pixel count of dark pixels, as for any other detector.
TEST(TraceCli, UnlitDetectorPrintsItsDarkPixels) {
    TempDir dir("unlit");
    const std::string path = (dir.path / "unlit.gwl").string();
    // The first detector has the source's y of 100 and gets light; the second, at y 250, must get
    // none. Their pixel counts differ, 8 and 16, so that one profile cannot pass for the other.
    // The stream closes at the end of the statement, before the tool reads the file.
    std::ofstream(path) << "LUMESTACK 1\nboard 12 12\n"
                           "[element]\ntype=0\nx=50\ny=100\nsrcKind=2\n[end]\n"
                           "[element]\ntype=6\nx=150\ny=100\nangle=180\npixels=8\n[end]\n"
                           "[element]\ntype=6\nx=150\ny=250\nangle=180\npixels=16\n[end]\n";
    const ProcessResult run = runTool({"--profile", path});
    ASSERT_EQ(run.status, 0) << run.err;
    Json j;
    std::string error;
    ASSERT_TRUE(parseJson(run.out, j, error)) << error;
    const Json& lit = j["detectors"].items[0];
    const Json& unlit = j["detectors"].items[1];
    EXPECT_GT(num(lit["rayCount"]), 0);
    EXPECT_EQ(lit["profile"].items.size(), 8u);
    EXPECT_EQ(num(unlit["rayCount"]), 0);
    // Builds the text of one 0 plus fifteen more and looks for it in the raw output. The opening
    // and closing brackets pin the count to exactly 16, and the search depends on the tool's
    // spacing after commas and colons.
    std::string dark = "\"profile\": [0";
    for (int i = 1; i < 16; ++i) dark += ", 0";
    EXPECT_NE(run.out.find(dark + "]"), std::string::npos) << run.out;
}

// Uses both spellings, "--name value" and "--name=value". The values differ from the defaults
// checked in ExampleFiguresMatchTheLibrary, so an option that was read but not passed on would
// show.
TEST(TraceCli, SettingsReachTheTrace) {
    const ProcessResult run = runTool({"--example=4", "--no-interference", "--segment-limit", "5",
                                       "--drop-fraction=0.01", "--beyond-board", "20.5",
                                       "--max-interactions", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json j;
    std::string error;
    ASSERT_TRUE(parseJson(run.out, j, error)) << error;
    EXPECT_EQ(num(j["settings"]["maxInteractions"]), 7);
    EXPECT_EQ(num(j["settings"]["dropFraction"]), 0.01);
    EXPECT_EQ(num(j["settings"]["beyondBoard"]), 20.5);
    EXPECT_FALSE(j["settings"]["interference"].b);
    // The limit is checked by its effect: the trace must stop at exactly 5 segments and say that
    // it was cut short.
    EXPECT_EQ(num(j["trace"]["segments"]), 5);
    EXPECT_TRUE(j["trace"]["limitReached"].b);
    // Without --profile the key must be left out altogether, so has is used, which does not record
    // a failure.
    EXPECT_FALSE(j["detectors"].items[0].has("profile"));
}

// Status 1 is expected when the command line is in order but the file cannot be used, and 2 with
// the usage text when the command line itself is wrong.
TEST(TraceCli, BadInputAndBadOptions) {
    TempDir dir("errors");
    // Deliberately not created, while the next file exists but holds no layout, so the two
    // messages can be told apart.
    const std::string missing = (dir.path / "none.gwl").string();
    const std::string notLayout = (dir.path / "notes.gwl").string();
    std::ofstream(notLayout) << "shopping list\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string usage = "usage: lumestack-trace";
    // Most option cases carry a valid "--example 1", so that the option under test is the only
    // thing wrong. Numbers must fill the whole argument, which "1x" and " 10" do not, and must
    // fit: 1e999 overflows a double.
    const Case cases[] = {
        {{missing}, 1, "Could not open " + missing},
        {{notLayout}, 1, "Not a Lumestack layout file."},
        {{}, 2, usage},
        {{"--bogus", "--example", "1"}, 2, usage},
        {{"-x"}, 2, usage},
        {{"--example", "7"}, 2, usage},
        {{"--example", "-1"}, 2, usage},
        {{"--example", "1", "--example", "2"}, 2, usage},
        {{"--example", "1", notLayout}, 2, usage},
        {{"--example"}, 2, usage},
        {{"--example", "1x"}, 2, usage},
        {{"--example", "1", "--max-interactions", "1"}, 2, usage},
        {{"--example", "1", "--max-interactions", "99999999999999999999999"}, 2, usage},
        {{"--example", "1", "--drop-fraction", "nan"}, 2, usage},
        {{"--example", "1", "--drop-fraction", "0.5"}, 2, usage},
        {{"--example", "1", "--beyond-board", " 10"}, 2, usage},
        {{"--example", "1", "--beyond-board", "1e999"}, 2, usage},
        {{"--example", "1", "--segment-limit", "0"}, 2, usage},
        {{"--example", "1", "--profile=yes"}, 2, usage},
        {{"--write-example", "9", "x.gwl"}, 2, usage},
        {{"--example", "1", "--threads", "0"}, 2, usage},
        {{"--example", "1", "--threads", "two"}, 2, usage},
        {{"--write-example", "1"}, 2, usage},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        // Names the arguments in each failure message; without it the cases could not be told
        // apart, as they share the same checks.
        SCOPED_TRACE(joined);
        const ProcessResult run = runTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failed run must print nothing on standard output, so that a program reading the JSON
        // does not get half of it.
        EXPECT_TRUE(run.out.empty());
    }
    // This file was named as input in two of the cases and must come out of them unchanged.
    EXPECT_EQ(readFile(notLayout), "shopping list\n");
}

// Asked-for help is a success and goes to standard output, unlike the usage text of a wrong
// command line. The list is kept by hand, so a new option has to be added here too.
TEST(TraceCli, HelpNamesEveryOption) {
    const ProcessResult run = runTool({"--help"});
    ASSERT_EQ(run.status, 0);
    for (const char* option : {"--example", "--max-interactions", "--drop-fraction",
                               "--segment-limit", "--beyond-board", "--no-interference",
                               "--profile", "--svg", "--write-example", "--threads",
                               "Exit status"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(TraceCli, WrittenExampleTracesLikeTheBuiltIn) {
    TempDir dir("write");
    const std::string path = (dir.path / "ct.gwl").string();
    ASSERT_EQ(runTool({"--write-example", "1", path}).status, 0);
    Bench loaded;
    std::string error;
    ASSERT_TRUE(loadLayoutFile(path, loaded, &error)) << error;
    // Compares the two benches as written text, where digits that the file does not keep make no
    // difference.
    EXPECT_EQ(writeLayout(loaded), writeLayout(buildExample(1)));

    // The file holds ten significant digits, so its figures are those of
    // the bench read back, not bit for bit those of the built-in one.
    const ProcessResult fromFile = runTool({path});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    Json j;
    ASSERT_TRUE(parseJson(fromFile.out, j, error)) << error;
    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    evaluateBench(loaded, TraceSettings{}, true, result, readouts);
    EXPECT_EQ(num(j["trace"]["onDetectors"]), result.onDetectors);
    // The first printed detector and the readout with id 5 have to be the same one, so this relies
    // on how example 1 is built.
    EXPECT_EQ(num(j["detectors"].items[0]["centroid"]), readouts.at(5).centroid);
}

TEST(TraceCli, SvgIsWellFormedWhateverTheNamesHold) {
    TempDir dir("svg");
    Bench bench = buildExample(3);
    // Markup characters, both kinds of quote, a control character XML cannot hold and bytes that
    // are not UTF-8. The blank after \xfe also ends that escape; without it the e of "end" would
    // be read as another hex digit.
    bench.elements[1].name = "Dichroic <400&520> \"a\" 'b' \x01 \xff\xfe end";
    const std::string input = (dir.path / "named.gwl").string();
    ASSERT_TRUE(saveLayoutFile(bench, input));
    // Taken before the tool first runs, to compare with after both runs.
    const std::string before = readFile(input);
    const std::string svg = (dir.path / "bench.svg").string();

    const ProcessResult run = runTool({input, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    Json j;
    std::string error;
    EXPECT_TRUE(parseJson(run.out, j, error)) << error;
    const std::string picture = readFile(svg);
    EXPECT_TRUE(checkXml(picture, error)) << error;
    // A picture that dropped the name would be well-formed too, so this makes sure that the name
    // is there in its escaped form.
    EXPECT_NE(picture.find("&lt;400&amp;520&gt;"), std::string::npos);
    EXPECT_NE(picture.find("<line"), std::string::npos);
    EXPECT_NE(picture.find("#252B35"), std::string::npos);

    // The input is only ever read, even when asked to draw over it.
    const ProcessResult over = runTool({input, "--svg", input});
    // Refused as a wrong command line, with the same status 2 as in BadInputAndBadOptions.
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(readFile(input), before);
}

// The run on one thread is the reference, and runs on other thread counts must print exactly the
// same text, including where the limit cuts the trace off.
TEST(TraceCli, SameResultOnEveryThreadCount) {
    // Large enough to be traced on several threads, with the segment limit
    // falling inside a launch ray's tree.
    TempDir dir("threads");
    Bench bench = buildExample(3);
    for (Element& e : bench.elements) {
        // Only the sources are changed; the other elements stay as the example has them.
        if (e.type != Source) continue;
        e.srcKind = SourcePoint;
        e.rays = 1500;
        e.spreadDeg = 360;
    }
    const std::string input = (dir.path / "busy.gwl").string();
    ASSERT_TRUE(saveLayoutFile(bench, input));
    for (const char* limit : {"400000", "9001"}) {
        SCOPED_TRACE(limit);
        const ProcessResult one =
            runTool({input, "--profile", "--segment-limit", limit, "--threads", "1"});
        ASSERT_EQ(one.status, 0) << one.err;
        Json j;
        std::string error;
        ASSERT_TRUE(parseJson(one.out, j, error)) << error;
        // Makes sure that there was enough work to share out. With a limit of 9001 it also shows
        // that the limit was reached, since only 9001 segments can then pass.
        ASSERT_GT(num(j["trace"]["segments"]), 9000);
        for (const char* threads : {"2", "7"}) {
            const ProcessResult run =
                runTool({input, "--profile", "--segment-limit", limit, "--threads", threads});
            // Compares the whole output and not just totals, so the order of what is printed and
            // the last digit of sums count too.
            EXPECT_EQ(run.out, one.out) << threads;
        }
        // Without --threads the tool picks the count itself, which must not show in the result
        // either.
        EXPECT_EQ(runTool({input, "--profile", "--segment-limit", limit}).out, one.out);
    }
}

TEST(TraceCli, SvgGoesToTheFileALinkNamesAndStraightIntoADevice) {
    TempDir dir("svglink");
    const fs::path real = dir.path / "real.svg";
    const fs::path link = dir.path / "link.svg";
    // "old" is no XML, so the check of this file below passes only if the tool has replaced its
    // contents.
    std::ofstream(real) << "old";
    // The target is relative and is resolved from the link's own directory, so it means the file
    // next to it.
    fs::create_symlink("real.svg", link);
    ASSERT_EQ(runTool({"--example", "2", "--svg", link.string()}).status, 0);
    // Renaming a finished temporary onto the link's path would replace the link itself and leave
    // real.svg as it was.
    EXPECT_TRUE(fs::is_symlink(link));
    std::string error;
    EXPECT_TRUE(checkXml(readFile(real.string()), error)) << error;

    ASSERT_EQ(runTool({"--example", "2", "--svg", "/dev/null"}).status, 0);
    // Replacing the path by a renamed file would turn the device into a regular file for the whole
    // system, so its type is checked after the run.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // The folder "no" does not exist, so the picture cannot be written. The command line is in
    // order, hence status 1 and not 2.
    const ProcessResult nowhere =
        runTool({"--example", "2", "--svg", (dir.path / "no/x.svg").string()});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("Could not write"), std::string::npos);
    // No temporary is left behind.
    for (const auto& entry : fs::directory_iterator(dir.path))
        EXPECT_EQ(entry.path().filename().string().rfind(".lumestack", 0), std::string::npos);
}
