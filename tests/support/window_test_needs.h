// What a window test with real X input needs: a display (the tests run
// under xvfb-run) and xdotool. Empty when both are there, else why not, for
// the test to skip with.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string missingForWindowTests(bool needsXdotool = true) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no DISPLAY: run the tests under xvfb-run";
    if (!needsXdotool) return "";
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "xdotool")) return "";
    return "xdotool is not installed (scripts/setup.sh installs it)";
}
