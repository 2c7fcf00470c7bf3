// A small streaming JSON writer: pretty-printed objects and arrays, numbers
// that read back to the same double, non-finite numbers as null, and strings
// escaped safely whatever bytes they hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonWriter {
    std::string out;
    // One entry per open container: true once it holds a member.
    std::vector<bool> hasMember;
    bool afterKey = false;
};

void jsonBeginObject(JsonWriter& w);
void jsonEndObject(JsonWriter& w);
void jsonBeginArray(JsonWriter& w);
void jsonEndArray(JsonWriter& w);
void jsonKey(JsonWriter& w, std::string_view key);

void jsonNumber(JsonWriter& w, double value);
void jsonInteger(JsonWriter& w, int64_t value);
void jsonBool(JsonWriter& w, bool value);
void jsonString(JsonWriter& w, std::string_view text);

// A list of numbers on one line (profiles can hold thousands).
void jsonNumberList(JsonWriter& w, const std::vector<float>& values);

// Shorthands for "key": value.
inline void jsonField(JsonWriter& w, std::string_view key, double v) { jsonKey(w, key); jsonNumber(w, v); }
inline void jsonFieldInt(JsonWriter& w, std::string_view key, int64_t v) { jsonKey(w, key); jsonInteger(w, v); }
inline void jsonFieldBool(JsonWriter& w, std::string_view key, bool v) { jsonKey(w, key); jsonBool(w, v); }
inline void jsonFieldString(JsonWriter& w, std::string_view key, std::string_view v) { jsonKey(w, key); jsonString(w, v); }

// The escaped, quoted form of a text.
std::string jsonQuoted(std::string_view text);
