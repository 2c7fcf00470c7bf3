/*
 * Turns the arguments into one start action and one file name in a single pass.
 */
#include "app/command_line.h"

#include <cstring>

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!arg) continue;
        if (std::strcmp(arg, "--version") == 0) {
            cl.action = StartAction::PrintVersion;
            return cl;
        }
        if (std::strcmp(arg, "--check-files") == 0) {
            cl.action = StartAction::CheckFiles;
            return cl;
        }
        // Process serial numbers that some launchers append.
        if (std::strncmp(arg, "-psn_", 5) == 0) continue;
        // A later name replaces an earlier one: `a.gwl b.gwl` leaves b.gwl.
        cl.pendingFile = arg;
    }
    return cl;
}
