/*
 * Each test builds a small folder tree under the system's temporary folder, runs one lookup
 * against it and compares the path that comes back. The asset and font lookups work on strings
 * passed in by reference and leave them alone when nothing fits, so the tests seed them with
 * recognisable defaults and check whether these survive. The settings lookup is steered through
 * environment variables, which belong to the whole process, so each case sets them in its own
 * block and has them restored at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/program_paths.h"

namespace fs = std::filesystem;

namespace {

// A folder tree owned by one test. The test's name is part of the path, which keeps tests apart,
// and it is read from the running test, so an object can only be made inside a test body.
struct TempFolder {
    fs::path root;
    TempFolder() {
        root = fs::temp_directory_path() /
               ("lumestack-paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left its tree behind, and a stray logo or font in it
        // would change which candidate wins.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~TempFolder() { fs::remove_all(root); }
    // Makes a one-byte file and any folders above it. The path must be relative, since joining an
    // absolute one would discard the root.
    void touch(const fs::path& relative) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
};

// Sets or clears an environment variable for the life of the object.
struct EnvOverride {
    std::string name;
    // A copy, because the text getenv points to may change once the variable is set again.
    std::string old;
    // Tells a variable that was unset from one set to empty text, so that each is put back as it
    // was.
    bool had = false;
    EnvOverride(const char* n, const char* value) : name(n) {
        if (const char* v = std::getenv(n)) {
            had = true;
            old = v;
        }
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    // Two overrides of one variable may be nested: the later one is destroyed first and puts back
    // the earlier one's value, then the earlier one restores the original.
    ~EnvOverride() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

}  // namespace

TEST(ProgramPaths, ProgramFolderIsTheRunningExecutablesFolder) {
    // The argument names no real folder, so the answer has to come from the running process
    // itself.
    const std::string folder = findProgramFolder("ignored");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "lumestack_tests")) << folder;
}

TEST(ProgramPaths, AssetSearchTakesTheFirstCandidateWithALogo) {
    TempFolder t;
    const fs::path program = t.root / "bin";
    fs::create_directories(program);
    t.touch("Resources/assets/logo.rgba");
    t.touch("share/lumestack/assets/logo.rgba");
    t.touch("share/lumestack/assets/Roboto-Medium.ttf");

    std::string assets = "default-assets", fonts = "default-fonts";
    findAssetFolders(program.string(), assets, fonts);
    // Both sides are normalised, so a result spelled through the parent folder, such as
    // bin/../Resources/assets, still matches.
    EXPECT_EQ(fs::path(assets).lexically_normal(), (t.root / "Resources/assets").lexically_normal());
    // The winning folder has no font, so the font folder keeps its default.
    EXPECT_EQ(fonts, "default-fonts");

    // The folder beside the program now has a logo too and beats both earlier trees. As it also
    // holds the font, this time the font folder moves with it.
    t.touch("bin/assets/logo.rgba");
    t.touch("bin/assets/Roboto-Medium.ttf");
    findAssetFolders(program.string(), assets, fonts);
    EXPECT_EQ(assets, (program / "assets").string());
    EXPECT_EQ(fonts, (program / "assets").string());
}

TEST(ProgramPaths, InstalledShareFolderIsTheLastCandidate) {
    // An installed tree: bin/lumestack beside share/lumestack with the pictures
    // and no font (the system's font is used).
    TempFolder t;
    const fs::path program = t.root / "prefix/bin";
    fs::create_directories(program);
    // The logo lies directly in the share folder here, with no assets folder between.
    t.touch("prefix/share/lumestack/logo.rgba");
    std::string assets = "default-assets", fonts = "default-fonts";
    findAssetFolders(program.string(), assets, fonts);
    EXPECT_EQ(fs::path(assets).lexically_normal(), (t.root / "prefix/share/lumestack").lexically_normal());
    EXPECT_EQ(fonts, "default-fonts");

    // Every earlier candidate wins over it.
    t.touch("prefix/share/lumestack/assets/logo.rgba");
    findAssetFolders(program.string(), assets, fonts);
    EXPECT_EQ(fs::path(assets).lexically_normal(),
              (t.root / "prefix/share/lumestack/assets").lexically_normal());
}

TEST(ProgramPaths, FontFallsBackToTheFirstSystemFolderThatHasIt) {
    TempFolder t;
    t.touch("build-fonts/Roboto-Medium.ttf");
    t.touch("system-b/Roboto-Medium.ttf");
    t.touch("system-c/Roboto-Medium.ttf");
    // Exists but stays empty, so a search that only asked whether a folder exists would stop here
    // wrongly.
    fs::create_directories(t.root / "system-a");
    const std::vector<std::string> system = {(t.root / "system-a").string(), (t.root / "system-b").string(),
                                             (t.root / "system-c").string()};
    struct Case {
        const char* start;
        const char* expected;
    };
    // For "gone" the search passes system-a, which has no font, and stops at system-b; system-c
    // has the font too but must not be chosen.
    const Case cases[] = {
        {"build-fonts", "build-fonts"},  // the folder already has the font
        {"gone", "system-b"},            // a build-time folder that no longer exists
        {"system-a", "system-b"},        // a folder without the font
    };
    for (const Case& c : cases) {
        std::string fonts = (t.root / c.start).string();
        findSystemFont(fonts, system);
        EXPECT_EQ(fonts, (t.root / c.expected).string()) << c.start;
    }
    // No folder has it: the folder stays as it was, for the self-check to report.
    std::string fonts = (t.root / "gone").string();
    findSystemFont(fonts, {(t.root / "system-a").string()});
    EXPECT_EQ(fonts, (t.root / "gone").string());

    // The package depends on the font package, which the set-up installs here.
    EXPECT_TRUE(pathExists(joinPath(systemFontFolders().front(), "Roboto-Medium.ttf")));
}

TEST(ProgramPaths, AnyEntryNamedLogoCountsEvenADanglingLink) {
    TempFolder t;
    fs::create_directories(t.root / "bin/assets");
    // The target is never created. A check that follows links would report nothing here, so the
    // search has to look at the entry itself.
    fs::create_symlink(t.root / "nowhere", t.root / "bin/assets/logo.rgba");
    std::string assets = "default-assets", fonts = "default-fonts";
    findAssetFolders((t.root / "bin").string(), assets, fonts);
    EXPECT_EQ(assets, (t.root / "bin/assets").string());
}

TEST(ProgramPaths, AssetSearchWithoutALogoKeepsTheDefaults) {
    TempFolder t;
    // A font alone does not make a folder a candidate: even the font folder keeps its default.
    t.touch("bin/assets/Roboto-Medium.ttf");
    std::string assets = "default-assets", fonts = "default-fonts";
    findAssetFolders((t.root / "bin").string(), assets, fonts);
    EXPECT_EQ(assets, "default-assets");
    EXPECT_EQ(fonts, "default-fonts");
}

TEST(ProgramPaths, SettingsFolderIsCreatedWhereTheEnvironmentSays) {
    TempFolder t;
    {
        // XDG_CONFIG_HOME is left as the machine has it, so this also needs APPDATA to take
        // precedence.
        EnvOverride appData("APPDATA", (t.root / "appdata").c_str());
        EXPECT_EQ(findSettingsFile("/prog"), (t.root / "appdata/Lumestack/lumestack_layout.ini").string());
        EXPECT_TRUE(fs::is_directory(t.root / "appdata/Lumestack"));
    }
    {
        EnvOverride appData("APPDATA", nullptr);
        // Neither xdg nor deep exists yet, so the lookup has to create several levels at once.
        EnvOverride xdg("XDG_CONFIG_HOME", (t.root / "xdg/deep").c_str());
        EXPECT_EQ(findSettingsFile("/prog"), (t.root / "xdg/deep/Lumestack/lumestack_layout.ini").string());
    }
    {
        EnvOverride appData("APPDATA", nullptr);
        EnvOverride xdg("XDG_CONFIG_HOME", nullptr);
        EnvOverride home("HOME", (t.root / "home").c_str());
        EXPECT_EQ(findSettingsFile("/prog"), (t.root / "home/.config/Lumestack/lumestack_layout.ini").string());
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        EnvOverride relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(findSettingsFile("/prog"), (t.root / "home/.config/Lumestack/lumestack_layout.ini").string());
    }
    {
        // With no variable at all the settings sit beside the program.
        EnvOverride appData("APPDATA", nullptr);
        EnvOverride xdg("XDG_CONFIG_HOME", nullptr);
        EnvOverride home("HOME", nullptr);
        EXPECT_EQ(findSettingsFile("/prog"), "/prog/lumestack_layout.ini");
    }
    {
        // A settings folder that cannot be created falls back to the program folder.
        t.touch("blocker");
        // The variable points at a regular file, so no folder can be made beneath it.
        EnvOverride appData("APPDATA", (t.root / "blocker").c_str());
        EXPECT_EQ(findSettingsFile("/prog"), "/prog/lumestack_layout.ini");
    }
}
