/*
 * Tests the program's self check from inside and from outside. Inside, AssetFolder makes a
 * temporary folder of tiny files, and its paths go both to selfCheckReport and to expectedReport,
 * whose lines are compared with the real report one for one. Outside, the built program is run
 * with its command-line options, and its exit status and both output streams are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/self_check.h"
#include "examples/examples.h"
#include "support/run_process.h"

namespace fs = std::filesystem;

namespace {

struct AssetFolder {
    fs::path root;
    ProgramPaths paths;
    explicit AssetFolder(const char* tag) {
        // The tag keeps the tests' folders apart; two tests sharing one would delete each other's
        // files when run at the same time.
        root = fs::temp_directory_path() / (std::string("lumestack-selfcheck-") + tag);
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        // One byte each is enough for an "ok", which rests on the file being there and not on its
        // content.
        for (const char* name :
             {"logo.rgba", "logo_small.rgba", "icon.rgba", "icon_small.rgba", "Roboto-Medium.ttf"})
            std::ofstream(root / "assets" / name) << "x";
        paths.programFolder = root.string();
        paths.assetsFolder = (root / "assets").string();
        paths.fontsFolder = (root / "assets").string();
        paths.settingsFile = (root / "lumestack_layout.ini").string();
    }
    ~AssetFolder() { fs::remove_all(root); }
};

// getline drops the line ends, so a report without its final newline gives the same list; the test
// checks that newline separately.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The arguments are the three parts that differ between cases. Verdicts start after a two-space
// indent and a 19-character name column.
std::vector<std::string> expectedReport(const ProgramPaths& p, const char* iconSmall, const char* traceLine,
                                        const char* last) {
    return {"Lumestack 1.0.0",
            "program folder: " + p.programFolder,
            "assets: " + p.assetsFolder,
            "settings file: " + p.settingsFile,
            "  logo.rgba          ok",
            "  logo_small.rgba    ok",
            "  icon.rgba          ok",
            std::string("  icon_small.rgba    ") + iconSmall,
            "  Roboto-Medium.ttf  ok",
            traceLine,
            last};
}

}  // namespace

TEST(SelfCheck, ReportsEachFileAndTheTraceLineByLine) {
    AssetFolder all("all");
    std::string report;
    EXPECT_EQ(selfCheckReport(all.paths, buildExample(0), report), 0);
    EXPECT_EQ(lines(report), expectedReport(all.paths, "ok", "  ray trace          ok (135 rays)",
                                            "all files present"));
    EXPECT_EQ(report.back(), '\n');

    fs::remove(all.root / "assets" / "icon_small.rgba");
    report.clear();
    EXPECT_EQ(selfCheckReport(all.paths, buildExample(0), report), 1);
    EXPECT_EQ(lines(report), expectedReport(all.paths, "MISSING", "  ray trace          ok (135 rays)",
                                            "some files are missing"));
}

TEST(SelfCheck, FailsWhenTheFirstExampleTracesNoRay) {
    AssetFolder all("notrace");
    std::string report;
    // A bench without elements has no source, so the files pass but the trace gives 0 rays, and
    // that alone makes the result 1.
    EXPECT_EQ(selfCheckReport(all.paths, Bench{}, report), 1);
    EXPECT_EQ(lines(report), expectedReport(all.paths, "ok", "  ray trace          FAILED (0 rays)",
                                            "some files are missing"));
}

TEST(ProgramEntry, VersionPrintsAndNeverOpensAnEarlierFile) {
    const std::string program = LUMESTACK_BINARY_DIR "/lumestack";
    const ProcessResult r = runProcess({program, "/nonexistent/bench.gwl", "--version", "more.gwl"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Lumestack 1.0.0\n");
    EXPECT_EQ(r.err, "");
}

TEST(ProgramEntry, CheckFilesPassesWithTheBuiltAssets) {
    // The build puts the pictures and the font beside the program.
    const std::string program = LUMESTACK_BINARY_DIR "/lumestack";
    // An empty DISPLAY leaves no X server to reach, so the check has to finish without a window.
    const ProcessResult r = runProcess({program, "/nonexistent/bench.gwl", "--check-files"}, {"DISPLAY="});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  ray trace          ok (135 rays)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("assets: " LUMESTACK_BINARY_DIR "/assets\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("all files present\n")) << r.out;
    EXPECT_EQ(r.err, "");
}
