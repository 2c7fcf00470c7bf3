// The real program in a real window (run under Xvfb in CI): it starts with a
// layout file, draws frames, saves a screenshot, and on the window's close
// exits with status 0 having written its GUI layout settings file; left
// alone it rests, and real pointer motion wakes it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "examples/examples.h"
#include "layout/layout_file.h"
#include "support/run_process.h"
#include "support/window_test_needs.h"

namespace fs = std::filesystem;

namespace {

// Runs lumestack with the given arguments and extra environment; APPDATA is
// emptied so the settings go below XDG_CONFIG_HOME.
ProcessResult runProgram(const std::vector<std::string>& args, std::vector<std::string> env) {
    std::vector<std::string> argv{LUMESTACK_BINARY_DIR "/lumestack"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("APPDATA=");
    return runProcess(argv, env);
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = missingForWindowTests(false); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(fs::exists(LUMESTACK_BINARY_DIR "/lumestack"));
        dir = fs::temp_directory_path() / ("lumestack_window_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::vector<std::string> testEnv(int frames) const {
        return {"XDG_CONFIG_HOME=" + (dir / "config").string(), "LUMESTACK_TEST_FRAMES=" + std::to_string(frames),
                "LUMESTACK_TEST_SCREENSHOT=" + (dir / "shot.png").string()};
    }
    fs::path settingsFile() const { return dir / "config" / "Lumestack" / "lumestack_layout.ini"; }

    fs::path dir;
};

}  // namespace

TEST_F(WindowTest, StartsDrawsAndSavesItsSettingsOnClose) {
    const fs::path layout = dir / "michelson.gwl";
    ASSERT_TRUE(saveLayoutFile(buildExample(2), layout.string()));

    const ProcessResult run = runProgram({layout.string()}, testEnv(8));
    ASSERT_EQ(run.status, 0) << run.err;

    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load((dir / "shot.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "no screenshot";
    EXPECT_GE(w, 1520);
    EXPECT_GE(h, 920);
    // Something was drawn: the menu bar's accent title differs from the panels.
    bool accentSeen = false;
    for (int y = 0; y < 30 && !accentSeen; y++)
        for (int x = 0; x < 200 && !accentSeen; x++) {
            const unsigned char* p = pixels + 4 * (y * w + x);
            accentSeen = p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] < 80;
        }
    stbi_image_free(pixels);
    EXPECT_TRUE(accentSeen) << "the orange LUMESTACK title is missing";

    const std::string ini = readFile(settingsFile());
    EXPECT_NE(ini.find("[Lumestack][Tiles]"), std::string::npos) << ini;
}

TEST_F(WindowTest, KeepsTheUsersTileSharesAndSurvivesAMissingFile) {
    fs::create_directories(settingsFile().parent_path());
    {
        std::ofstream out(settingsFile());
        out << "[Lumestack][Tiles]\nLeft=0.250000\nRight=0.400000\nBottom=0.500000\n";
    }
    const fs::path missing = dir / "no such file.gwl";
    const ProcessResult run = runProgram({missing.string()}, testEnv(3));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Could not open " + missing.string()), std::string::npos) << run.err;
    const std::string ini = readFile(settingsFile());
    EXPECT_NE(ini.find("Left=0.250000\nRight=0.400000\nBottom=0.500000"), std::string::npos) << ini;
}

// Left alone, the window stops drawing; pointer motion (real X events from
// xdotool) wakes it at once. A run that rests draws its few frames and then
// waits, so a counted run lasts only as long as the input that follows.
TEST_F(WindowTest, RestsWhileIdleAndWakesOnPointerMotion) {
    if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;

    // 20 frames: the start draws fewer, and a loop that did not rest would
    // draw them within the two idle seconds.
    const std::string script = R"sh(
        running() { case "$(ps -o stat= -p "$1" 2>/dev/null)" in ""|Z*) return 1;; esac; }
        "$0" & pid=$!
        if ! timeout 60 xdotool search --sync --onlyvisible --pid $pid >/dev/null; then
            kill $pid; echo "no window"; exit 2
        fi
        sleep 2
        if ! running $pid; then wait $pid; echo "ended while idle"; exit 3; fi
        i=0
        while running $pid && [ $i -lt 400 ]; do
            xdotool mousemove $((500 + i % 7 * 40)) $((300 + i % 5 * 30)); sleep 0.05; i=$((i + 1))
        done
        if running $pid; then kill $pid; wait $pid; echo "input did not wake it"; exit 4; fi
        wait $pid; status=$?
        echo "moves $i"
        exit $status
    )sh";
    std::vector<std::string> env = testEnv(20);
    env.push_back("LUMESTACK_TEST_REST=1");
    env.push_back("APPDATA=");
    const ProcessResult run = runProcess({"/bin/sh", "-c", script, LUMESTACK_BINARY_DIR "/lumestack"}, env);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("ended while idle"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("moves"), std::string::npos) << run.out;
}
