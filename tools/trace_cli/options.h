// The command line of lumestack-trace: what to trace, the trace settings and
// the outputs, parsed strictly so that a typo never traces something else.
#pragma once

#include <string>
#include <vector>

#include "optics/trace.h"

struct CliOptions {
    bool help = false;
    std::string inputFile;  // empty when an example is traced
    int example = -1;       // -1 when a file is traced
    int writeExample = -1;  // --write-example N PATH
    std::string writePath;
    TraceSettings settings;
    bool interference = true;
    bool profile = false;
    std::string svgPath;  // empty: no picture
};

// Parses argv[1..]. On failure returns false with a one-line reason.
bool parseCommandLine(const std::vector<std::string>& args, CliOptions& options,
                      std::string& error);

// Strict number parsing: the whole text must be the number, and it must be
// finite and within [lo, hi].
bool parseInteger(const std::string& text, long long lo, long long hi, long long& value);
bool parseReal(const std::string& text, double lo, double hi, double& value);

extern const char* const kUsageLine;
extern const char* const kHelpText;
