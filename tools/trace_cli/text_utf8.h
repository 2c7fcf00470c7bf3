// Reading untrusted text (element names from a layout file) as UTF-8 code
// points, with every malformed byte turned into U+FFFD, so the JSON and SVG
// writers never pass invalid text through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the text; overlong forms, surrogates, values above U+10FFFF and
// truncated sequences each give one U+FFFD per offending byte.
std::vector<char32_t> decodeUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t cp);
