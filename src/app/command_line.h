// The program's command line: a version query, the installation self-check,
// or at most one layout file to open.
#pragma once

#include <string>

enum class StartAction { RunGui, PrintVersion, CheckFiles };

struct CommandLine {
    StartAction action = StartAction::RunGui;
    std::string pendingFile;  // empty when no file is named
};

// Reads the arguments from argv[1] on; the first switch ends the reading.
CommandLine parseCommandLine(int argc, const char* const* argv);
