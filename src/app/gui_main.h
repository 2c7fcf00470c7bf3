// The windowed program: window and GUI set-up, fonts and style, the initial
// bench and command-line file, the main loop and shutdown.
#pragma once

#include <string>

#include "app/program_paths.h"

// Runs the GUI until the window closes or File > Quit; returns the exit status.
int runGui(const ProgramPaths& paths, const std::string& pendingFile);
