// Unsaved work in the real program under the virtual display, with real X
// input (keys as quick taps): an element deleted, the title marks the change; Ctrl+N asks and
// Esc (Cancel) keeps the bench; closing the window asks, and Cancel keeps
// it running; after Ctrl+S the window closes at once; the saved file holds
// the edited bench.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "examples/examples.h"
#include "layout/layout_file.h"
#include "optics/geometry.h"
#include "support/run_process.h"
#include "ui/bench_view.h"
#include "x_window.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = runProcess(argv).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A quick tap: pressed and released at once, often between two frames.
void key(const std::string& chord) {
    xdotool({"key", chord});
    std::this_thread::sleep_for(500ms);
}

void askToClose(unsigned long window) {
    askWindowToClose(window);
    std::this_thread::sleep_for(800ms);
}

enum class Shot { Missing, Bright, Dimmed };

// Whether the screenshot's menu-bar title is bright (no modal dims the
// window) or dimmed.
Shot menuTitle(const fs::path& png) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    if (!pixels) return Shot::Missing;
    int bright = 0;
    for (int y = 0; y < 24 && y < h; y++)
        for (int x = 0; x < 200 && x < w; x++) {
            const unsigned char* p = pixels + 4 * (y * w + x);
            if (p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] < 80) bright++;
        }
    stbi_image_free(pixels);
    return bright > 20 ? Shot::Bright : Shot::Dimmed;
}

struct Observed {
    std::string error;
    std::string titleAfterEdit, titleAfterCtrlN, titleAfterSave;
    bool dimmedAfterCtrlN = false, brightAfterCancel = false, dimmedAfterClose = false;
    bool runningAfterClose = false;
};

}  // namespace

TEST(UnsavedWindow, CtrlNAndClosingAskAndCancelKeepsTheBench) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run the tests under xvfb-run";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
    const fs::path dir = fs::temp_directory_path() / ("lumestack_unsaved_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");

    Bench bench = buildExample(0);
    for (Element& e : bench.elements) e.showWindow = false;  // nothing over the board
    const fs::path layout = dir / "my bench.gwl";
    ASSERT_TRUE(saveLayoutFile(bench, layout.string()));
    const Element& target = bench.elements[1];
    const BenchVec at = bodyCentre(target);
    const fs::path view = dir / "view.txt", shot = dir / "shot.png";

    Observed seen;
    std::thread user([&] {
        const std::string wid = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Lumestack"});
        if (wid.empty()) {
            seen.error = "no window";
            return;
        }
        const unsigned long window = std::stoul(wid);
        const int pid = std::atoi(xdotool({"getwindowpid", wid}).c_str());
        std::this_thread::sleep_for(1500ms);  // the first frames fit the view
        BenchView v;
        std::ifstream in(view);
        if (!(in >> v.canvasX >> v.canvasY >> v.canvasWidth >> v.canvasHeight >> v.centreX >> v.centreY >>
              v.pixelsPerMm)) {
            seen.error = "no view";
            return;
        }
        auto screenshot = [&] {
            fs::remove(shot);
            ::kill(pid, SIGUSR1);
            for (int i = 0; i < 50 && !fs::exists(shot); i++) std::this_thread::sleep_for(100ms);
            std::this_thread::sleep_for(200ms);
            return menuTitle(shot);
        };
        const ScreenPoint p = worldToScreen(v, at.x, at.y);
        xdotool({"windowfocus", wid});
        xdotool({"mousemove", "--window", wid, std::to_string(int(p.x)), std::to_string(int(p.y))});
        std::this_thread::sleep_for(300ms);
        xdotool({"click", "1"});
        std::this_thread::sleep_for(400ms);
        key("Delete");
        seen.titleAfterEdit = windowTitleUtf8(window);

        key("ctrl+n");
        seen.titleAfterCtrlN = windowTitleUtf8(window);
        seen.dimmedAfterCtrlN = screenshot() == Shot::Dimmed;
        key("Escape");
        seen.brightAfterCancel = screenshot() == Shot::Bright;

        askToClose(window);
        seen.runningAfterClose = ::kill(pid, 0) == 0;
        seen.dimmedAfterClose = screenshot() == Shot::Dimmed;
        key("Escape");

        key("ctrl+s");
        seen.titleAfterSave = windowTitleUtf8(window);
        askToClose(window);  // saved: closes without a question
    });
    const std::vector<std::string> argv{"/usr/bin/timeout", "60", LUMESTACK_BINARY_DIR "/lumestack", layout.string()};
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (dir / "config").string(), "APPDATA=",
                                       "LUMESTACK_TEST_VIEW=" + view.string(),
                                       "LUMESTACK_TEST_SCREENSHOT=" + shot.string(),
                                       "LUMESTACK_TEST_SCREENSHOT_ON_USR1=1"};
    const ProcessResult run = runProcess(argv, env);
    user.join();
    ASSERT_TRUE(seen.error.empty()) << seen.error;
    EXPECT_EQ(run.status, 0) << "ended by the close after the save, not by the time limit\n" << run.err;

    const std::string changed = "Lumestack 1.0.0 - Corvane - \xE2\x80\xA2 my bench.gwl";
    EXPECT_EQ(seen.titleAfterEdit, changed);
    EXPECT_EQ(seen.titleAfterCtrlN, changed) << "Ctrl+N did not replace the edited bench";
    EXPECT_TRUE(seen.dimmedAfterCtrlN) << "the question dims the window";
    EXPECT_TRUE(seen.brightAfterCancel) << "Esc answered Cancel";
    EXPECT_TRUE(seen.runningAfterClose) << "closing asked instead of ending";
    EXPECT_TRUE(seen.dimmedAfterClose);
    EXPECT_EQ(seen.titleAfterSave, "Lumestack 1.0.0 - Corvane - my bench.gwl");

    Bench saved;
    ASSERT_TRUE(loadLayoutFile(layout.string(), saved));
    EXPECT_EQ(saved.elements.size(), bench.elements.size() - 1) << "the edited bench was kept and saved";
    EXPECT_EQ(findElement(saved, target.id), nullptr);
    fs::remove_all(dir);
}
