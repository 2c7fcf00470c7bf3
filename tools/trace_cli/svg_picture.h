// A picture of a traced bench for reports: the board with its holes, every
// element's body outline and name, and the rays in their colours with
// overlapping light adding up. Bench millimetres, Y up.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "model/element.h"
#include "optics/trace.h"

// Writes the picture to the stream as it goes; the caller checks the
// stream for errors.
void writeBenchSvg(std::FILE* out, const Bench& bench, const TraceResult& result,
                   std::string_view title);

// Text made safe for XML character data and quoted attribute values.
std::string xmlEscaped(std::string_view text);
