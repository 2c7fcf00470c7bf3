// The check a TrueType file passes before the GUI library's font rasterizer
// reads it. The rasterizer trusts every offset and count in the file, so a
// damaged file makes it read out of bounds or stop on an assertion. The
// check makes the reads the rasterizer makes for the glyphs the program
// loads, each against the bounds of its table; a file that fails is not
// loaded and the built-in font is used instead. No GUI include: the fuzz
// target runs it on its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The codepoints first..last, both included.
struct CodepointRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

// True when the rasterizer can load the glyphs of `ranges` from these bytes
// without reading outside them, failing an assertion, following a circle
// of composite glyphs or sizing a glyph far beyond the font's line height.
bool trueTypeFontIsSafe(std::span<const unsigned char> file, std::span<const CodepointRange> ranges);

// The same for a file on disk; false when it cannot be read or is larger
// than any font the program would load (64 MB).
bool trueTypeFontFileIsSafe(const std::string& path, std::span<const CodepointRange> ranges);
