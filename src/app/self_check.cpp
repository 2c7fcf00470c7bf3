/*
 * Builds a plain-text report on the installed files and a trial ray trace, and turns the outcome
 * into an exit status. runSelfCheck supplies the bench and an empty string, selfCheckReport adds
 * to it piece by piece, and the finished text is written out at once. A missing file does not end
 * the check, so one run lists them all.
 */
#include "app/self_check.h"

#include <cstdarg>
#include <cstdio>

#include "examples/examples.h"
#include "optics/trace.h"

static void appendf(std::string& out, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs a copy taken beforehand.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    // n leaves out the closing zero: 511 characters fit, while 512 need the second pass and a
    // 513-byte buffer.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else {
        // Folder paths can be long.
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, copy);
        out.append(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
}

int selfCheckReport(const ProgramPaths& paths, const Bench& firstExample, std::string& report) {
    appendf(report, "Lumestack %s\nprogram folder: %s\nassets: %s\nsettings file: %s\n",
            LUMESTACK_VERSION, paths.programFolder.c_str(), paths.assetsFolder.c_str(),
            paths.settingsFile.c_str());

    bool allPresent = true;
    auto checkFile = [&](const std::string& folder, const char* name) {
        const bool ok = pathExists(joinPath(folder, name));
        allPresent = allPresent && ok;
        appendf(report, "  %-18s %s\n", name, ok ? "ok" : "MISSING");
    };
    for (const char* name : {"logo.rgba", "logo_small.rgba", "icon.rgba", "icon_small.rgba"})
        checkFile(paths.assetsFolder, name);
    checkFile(paths.fontsFolder, "Roboto-Medium.ttf");

    const TraceResult result = trace(firstExample, TraceSettings{});
    // A trace without source rays fails the check even when every file is there.
    const bool traced = result.sourceRays > 0;
    appendf(report, "  ray trace          %s (%d rays)\n", traced ? "ok" : "FAILED", result.sourceRays);

    const bool passed = allPresent && traced;
    report += passed ? "all files present\n" : "some files are missing\n";
    return passed ? 0 : 1;
}

int runSelfCheck(const ProgramPaths& paths) {
    std::string report;
    const int status = selfCheckReport(paths, buildExample(0), report);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    return status;
}
