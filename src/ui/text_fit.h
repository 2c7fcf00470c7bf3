// Shortening texts to a width: a hint cut at its end, a file path cut from
// its start so that the file name stays. Cuts fall between whole UTF-8
// characters and are marked with an ellipsis.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The width of a text in pixels.
using TextWidthFn = std::function<float(std::string_view)>;

inline constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The text itself when it fits in maxWidth, else its longest start that
// fits with the ellipsis after it, cut at a space when one allows (empty
// when not even the ellipsis fits).
std::string fitTextEnd(const std::string& text, float maxWidth, const TextWidthFn& width);

// The path itself when it fits, else "…" followed by its last folders and
// the file name ("…/benches/long name.gwl"), as many folders as fit; when
// the file name alone does not fit, the end of it after "…" (empty when not
// even the ellipsis fits).
std::string shortenPathFromLeft(const std::string& path, float maxWidth, const TextWidthFn& width);

// Text widths in the GUI library's current font.
float guiTextWidth(std::string_view text);
