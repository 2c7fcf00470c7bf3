// Streaming JSON output for the command-line tracer.
#include "json_writer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "text_utf8.h"

namespace {

// Indents by two spaces per open container; hasMember has one entry for each of them.
void newline(JsonWriter& w) {
    w.out += '\n';
    w.out.append(2 * w.hasMember.size(), ' ');
}

// Separator and indentation before a value or a key.
void beginItem(JsonWriter& w) {
    // A value after its key stays on the key's line; jsonKey() has already written the comma and
    // indentation.
    if (w.afterKey) {
        w.afterKey = false;
        return;
    }
    if (w.hasMember.empty()) return;
    if (w.hasMember.back()) w.out += ',';
    w.hasMember.back() = true;
    newline(w);
}

// The bracket counts as an item of the parent, so beginItem() must run before the new level is
// pushed.
void open(JsonWriter& w, char c) {
    beginItem(w);
    w.out += c;
    w.hasMember.push_back(false);
}

// Needs an open container. Popping first lines the bracket up with its parent's items; an empty
// container closes on the same line, as {}.
void close(JsonWriter& w, char c) {
    const bool any = w.hasMember.back();
    w.hasMember.pop_back();
    if (any) newline(w);
    w.out += c;
}

void appendNumber(std::string& out, double value) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[40];
    // 17 significant digits let a double be read back exactly, so 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    out += buf;
}

}  // namespace

void jsonBeginObject(JsonWriter& w) { open(w, '{'); }
void jsonEndObject(JsonWriter& w) { close(w, '}'); }
void jsonBeginArray(JsonWriter& w) { open(w, '['); }
void jsonEndArray(JsonWriter& w) { close(w, ']'); }

void jsonKey(JsonWriter& w, std::string_view key) {
    beginItem(w);
    w.out += jsonQuoted(key);
    w.out += ": ";
    w.afterKey = true;
}

void jsonNumber(JsonWriter& w, double value) {
    beginItem(w);
    appendNumber(w.out, value);
}

void jsonInteger(JsonWriter& w, int64_t value) {
    beginItem(w);
    // Room for the longest value, 20 characters with its sign, and the terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%" PRId64, value);
    w.out += buf;
}

void jsonBool(JsonWriter& w, bool value) {
    beginItem(w);
    w.out += value ? "true" : "false";
}

void jsonString(JsonWriter& w, std::string_view text) {
    beginItem(w);
    w.out += jsonQuoted(text);
}

// Stays on one line, so it writes its own separators and opens no level in hasMember.
void jsonNumberList(JsonWriter& w, const std::vector<float>& values) {
    beginItem(w);
    w.out += '[';
    for (size_t i = 0; i < values.size(); i++) {
        if (i) w.out += ", ";
        appendNumber(w.out, values[i]);
    }
    w.out += ']';
}

std::string jsonQuoted(std::string_view text) {
    std::string s = "\"";
    // Works on decoded code points, so a multi-byte character is written back whole.
    for (char32_t cp : decodeUtf8(text)) {
        switch (cp) {
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        case '\b': s += "\\b"; break;
        case '\f': s += "\\f"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        default:
            if (cp < 0x20 || cp == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
                s += buf;
            } else {
                appendUtf8(s, cp);
            }
        }
    }
    s += '"';
    return s;
}
