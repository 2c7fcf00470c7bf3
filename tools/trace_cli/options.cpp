// Command-line parsing of lumestack-trace.
#include "options.h"

#include <charconv>
#include <cmath>
#include <system_error>

// Printed by main under the reason for a rejected command line; the full text below is kept for
// --help.
const char* const kUsageLine =
    "usage: lumestack-trace [options] FILE.gwl | --example N   (lumestack-trace --help for more)";

// The ranges quoted here are also literals in parseCommandLine, both in its checks and in its
// error messages, so a changed limit has to be edited in all of these places.
const char* const kHelpText =
    "lumestack-trace - trace a Lumestack bench and print what it does\n"
    "\n"
    "Usage:\n"
    "  lumestack-trace [options] FILE.gwl\n"
    "  lumestack-trace [options] --example N\n"
    "  lumestack-trace --write-example N PATH\n"
    "\n"
    "Traces a layout file (or one of the built-in example benches) exactly as\n"
    "the Lumestack program does and prints one JSON object on standard output:\n"
    "the board, the trace settings, the power bookkeeping of the trace, the\n"
    "figures of every lens at 587.56 nm and the readout of every detector\n"
    "(power, centroid, widths, spectrum lines, polarization, dispersion).\n"
    "Numbers are printed so that they read back to the same value; infinite\n"
    "figures (an afocal lens) are printed as null. The input file is only read.\n"
    "\n"
    "Input (exactly one):\n"
    "  FILE.gwl                 a Lumestack layout file\n"
    "  --example N              built-in example N, 0..6:\n"
    "                             0 Transmission-grating spectrometer\n"
    "                             1 Czerny-Turner spectrometer\n"
    "                             2 Keplerian beam expander\n"
    "                             3 Dichroic + beam splitter\n"
    "                             4 Michelson interferometer\n"
    "                             5 Simple polarization (PBS + analyzer)\n"
    "                             6 Polarization optics\n"
    "\n"
    "Trace settings (defaults as in the program):\n"
    "  --max-interactions N     drop a ray after N surfaces, 2..200 (40)\n"
    "  --drop-fraction F        drop rays weaker than F of their launch power,\n"
    "                           0.00001..0.2 (0.001)\n"
    "  --segment-limit N        stop the trace at N ray segments, 1..10000000\n"
    "                           (400000)\n"
    "  --beyond-board MM        follow rays this far beyond the board, 0..2000 mm\n"
    "                           (150)\n"
    "  --no-interference        add coherent light as powers, not as waves\n"
    "  --threads N              trace on N threads, 1..1024 (every core); the\n"
    "                           result is the same for every N\n"
    "\n"
    "Output:\n"
    "  --profile                add each detector's per-pixel profile (mW)\n"
    "  --svg PATH               also draw the bench and its rays into an SVG\n"
    "                           picture (millimetres, Y up)\n"
    "  --write-example N PATH   write example N as a layout file and exit\n"
    "  --help                   show this text and exit\n"
    "\n"
    "Options may also be written as --option=VALUE; \"--\" ends the options.\n"
    "\n"
    "Example:\n"
    "  lumestack-trace --example 1 --svg czerny-turner.svg > czerny-turner.json\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  the input could not be read or is not a layout file, or an output\n"
    "     file could not be written\n"
    "  2  bad command line (unknown option, bad or missing value, no input or\n"
    "     more than one)\n";

bool parseInteger(const std::string& text, long long lo, long long hi, long long& value) {
    long long v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars ignores the locale and skips no blanks, and it takes no leading plus sign. "12x"
    // parses as 12 but leaves end short of last, which is why end is compared; a number too large
    // for long long comes back in ec.
    const auto [end, ec] = std::from_chars(first, last, v);
    if (text.empty() || ec != std::errc() || end != last || v < lo || v > hi) return false;
    // Stored only after all checks, so a rejected text leaves the caller's value as it was.
    value = v;
    return true;
}

bool parseReal(const std::string& text, double lo, double hi, double& value) {
    double v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    // from_chars also reads "inf" and "nan". The isfinite test is needed for the latter, because a
    // NaN compares false with both limits and would pass the range check.
    if (text.empty() || ec != std::errc() || end != last || !std::isfinite(v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

namespace {

// Reading position in the argument list, shared by the main loop and takeValue so that a value
// taken by an option is not read again as an argument. It holds a reference, so the list must
// outlive it.
struct ArgCursor {
    const std::vector<std::string>& args;
    size_t next = 0;
};

// The value of an option: the text after "=" or the next argument.
bool takeValue(ArgCursor& c, const std::string& name, const std::string* inlineValue,
               std::string& value, std::string& error) {
    // A null pointer means no "=" was given, which differs from an empty value: "--svg=" arrives
    // here as an empty text and does not fall through to the next argument.
    if (inlineValue) {
        value = *inlineValue;
        return true;
    }
    if (c.next >= c.args.size()) {
        error = "option " + name + " needs a value";
        return false;
    }
    // The next argument is taken whatever it looks like, so "--beyond-board -5" reaches the range
    // check with "-5" and is reported as a bad length, not as an unknown option.
    value = c.args[c.next++];
    return true;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, CliOptions& o, std::string& error) {
    // Options are stored as they are met, and the rules on how they combine are checked after the
    // loop, so their order does not matter. On failure o may be partly filled and should not be
    // used.
    ArgCursor c{args};
    int inputs = 0;
    bool optionsEnded = false;
    while (c.next < args.size()) {
        const std::string arg = args[c.next++];
        // Whatever does not start with two dashes is a file name, as is everything after "--". A
        // lone "-" is too short to be an option and also counts as a name.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg[1] != '-') {
            // A single dash with more text, such as "-p", is refused here so that a mistyped
            // option is not opened as a file. After "--" the same text is accepted as a name.
            if (!optionsEnded && arg.size() >= 2 && arg[0] == '-') {
                error = "unknown option " + arg;
                return false;
            }
            // A second name overwrites the first, but inputs counts both, and the check after the
            // loop rejects the command line.
            o.inputFile = arg;
            if (o.inputFile.empty()) {
                error = "empty file name";
                return false;
            }
            inputs++;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string inlineText;
        const std::string* inlineValue = nullptr;
        // Splits at the first "=", so the value may hold more of them: "--svg=a=b.svg" gives the
        // name "--svg" and the value "a=b.svg".
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineText = arg.substr(eq + 1);
            inlineValue = &inlineText;
        }
        const bool flag = name == "--help" || name == "--no-interference" || name == "--profile";
        // Without this test "--profile=no" would switch the profile on, since the flag branches
        // below never look at the value.
        if (flag && inlineValue) {
            error = "option " + name + " takes no value";
            return false;
        }
        std::string value;
        long long n = 0;
        double f = 0;
        if (name == "--help") {
            o.help = true;
        } else if (name == "--no-interference") {
            o.interference = false;
        } else if (name == "--profile") {
            o.profile = true;
        } else if (name == "--example") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (!parseInteger(value, 0, 6, n)) {
                error = "--example needs an example number 0..6, not '" + value + "'";
                return false;
            }
            o.example = static_cast<int>(n);
            // An example counts as an input just like a file, so an example together with a file,
            // or two examples, ends in "more than one input".
            inputs++;
        } else if (name == "--max-interactions") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (!parseInteger(value, 2, 200, n)) {
                error = "--max-interactions needs a whole number 2..200, not '" + value + "'";
                return false;
            }
            o.settings.maxInteractions = static_cast<int32_t>(n);
        } else if (name == "--threads") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (!parseInteger(value, 1, 1024, n)) {
                error = "--threads needs a whole number 1..1024, not '" + value + "'";
                return false;
            }
            o.settings.threads = static_cast<int32_t>(n);
        } else if (name == "--segment-limit") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (!parseInteger(value, 1, 10000000, n)) {
                error = "--segment-limit needs a whole number 1..10000000, not '" + value + "'";
                return false;
            }
            // The range check above makes the narrowing harmless: 10000000 is well within an
            // int32_t. The other integer options rely on their limits in the same way.
            o.settings.segmentLimit = static_cast<int32_t>(n);
        } else if (name == "--drop-fraction") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (!parseReal(value, 0.00001, 0.2, f)) {
                error = "--drop-fraction needs a number 0.00001..0.2, not '" + value + "'";
                return false;
            }
            o.settings.dropFraction = f;
        } else if (name == "--beyond-board") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (!parseReal(value, 0, 2000, f)) {
                error = "--beyond-board needs a length 0..2000 (mm), not '" + value + "'";
                return false;
            }
            o.settings.beyondBoard = f;
        } else if (name == "--svg") {
            if (!takeValue(c, name, inlineValue, value, error)) return false;
            if (value.empty()) {
                error = "--svg needs a file name";
                return false;
            }
            o.svgPath = value;
        } else if (name == "--write-example") {
            // One "=" could carry only one of the two values, so that form is refused. Both values
            // then come from the arguments that follow, which is why takeValue gets a null inline
            // value.
            if (inlineValue) {
                error = "--write-example takes two values: N PATH";
                return false;
            }
            if (!takeValue(c, name, nullptr, value, error)) return false;
            if (!parseInteger(value, 0, 6, n)) {
                error = "--write-example needs an example number 0..6, not '" + value + "'";
                return false;
            }
            o.writeExample = static_cast<int>(n);
            if (!takeValue(c, name, nullptr, o.writePath, error)) return false;
            if (o.writePath.empty()) {
                error = "--write-example needs a file name";
                return false;
            }
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    // Help needs no input, so it returns ahead of the input checks. It does not excuse a malformed
    // argument, because the loop has already returned false for that.
    if (o.help) return true;
    if (o.writeExample >= 0) {
        // Writing an example traces nothing, so an input or a picture on the same command line has
        // no meaning and is refused, not silently dropped.
        if (inputs > 0 || !o.svgPath.empty()) {
            error = "--write-example takes no input and no --svg";
            return false;
        }
        return true;
    }
    // From here on exactly one input is left. main depends on this when it takes example >= 0 to
    // mean an example and anything else to mean inputFile.
    if (inputs == 0) {
        error = "no input: name a layout file or --example N";
        return false;
    }
    if (inputs > 1) {
        error = "more than one input";
        return false;
    }
    return true;
}
