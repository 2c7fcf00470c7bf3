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
#include "support/frame_log.h"
#include "support/run_process.h"
#include "support/window_test_needs.h"
#include "ui/bench_view.h"
#include "x_window.h"

namespace fs = std::filesystem;

namespace {

std::string xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = runProcess(argv).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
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
    if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;
    const fs::path dir = fs::temp_directory_path() / ("lumestack_unsaved_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");

    Bench bench = buildExample(0);
    for (Element& e : bench.elements) e.showWindow = false;  // nothing over the board
    const fs::path layout = dir / "my bench.gwl";
    ASSERT_TRUE(saveLayoutFile(bench, layout.string()));
    const Element& target = bench.elements[1];
    const BenchVec at = bodyCentre(target);
    const fs::path view = dir / "view.txt", shot = dir / "shot.png", frames = dir / "frames.txt";

    Observed seen;
    // The program's own window: by name, the last test's might still be up.
    const auto windowOf = [](int pid) {
        std::string wid;
        for (int i = 0; i < 600 && wid.empty() && !processEnded(pid); i++) {
            wid = xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
            wid = wid.substr(0, wid.find('\n'));
            if (wid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return wid;
    };
    const auto user = [&](int pid) {
        const std::string wid = windowOf(pid);
        if (wid.empty()) {
            seen.error = "no window";
            return;
        }
        const unsigned long window = std::stoul(wid);
        // Each step waits until the program has taken the input in and settled.
        const auto settle = [&] { settledAfterInput(pid, frames); };
        // A quick tap: pressed and released at once, often between two frames.
        const auto key = [&](const std::string& chord) {
            xdotool({"key", chord});
            settle();
        };
        const auto askToClose = [&] {
            askWindowToClose(window);
            settle();
        };
        if (!settledAfter(pid, frames, 0, std::chrono::seconds(60))) {  // the first frames fit the view
            seen.error = "the window never settled";
            return;
        }
        BenchView v;
        std::ifstream in(view);
        if (!(in >> v.canvasX >> v.canvasY >> v.canvasWidth >> v.canvasHeight >> v.centreX >> v.centreY >>
              v.pixelsPerMm)) {
            seen.error = "no view";
            return;
        }
        // Saved by a frame after the signal, before that frame is logged.
        auto screenshot = [&] {
            fs::remove(shot);
            ::kill(pid, SIGUSR1);
            settle();
            return menuTitle(shot);
        };
        const ScreenPoint p = worldToScreen(v, at.x, at.y);
        xdotool({"windowfocus", wid});
        xdotool({"mousemove", "--window", wid, std::to_string(int(p.x)), std::to_string(int(p.y))});
        xdotool({"click", "1"});
        settle();
        key("Delete");
        seen.titleAfterEdit = windowTitleUtf8(window);

        key("ctrl+n");
        seen.titleAfterCtrlN = windowTitleUtf8(window);
        seen.dimmedAfterCtrlN = screenshot() == Shot::Dimmed;
        key("Escape");
        seen.brightAfterCancel = screenshot() == Shot::Bright;

        askToClose();
        seen.runningAfterClose = !processEnded(pid);
        seen.dimmedAfterClose = screenshot() == Shot::Dimmed;
        key("Escape");

        key("ctrl+s");
        seen.titleAfterSave = windowTitleUtf8(window);
        askToClose();  // saved: closes without a question
    };
    // Still running once the user is done (a step went wrong, or the last
    // close did not end it): killed after a while, which fails below.
    const auto userThenEnd = [&](int pid) {
        user(pid);
        for (int i = 0; i < 300 && !processEnded(pid); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!processEnded(pid)) ::kill(pid, SIGKILL);
    };
    const std::vector<std::string> argv{LUMESTACK_BINARY_DIR "/lumestack", layout.string()};
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (dir / "config").string(), "APPDATA=",
                                       "LUMESTACK_TEST_VIEW=" + view.string(),
                                       "LUMESTACK_TEST_SCREENSHOT=" + shot.string(),
                                       "LUMESTACK_TEST_SCREENSHOT_ON_USR1=1",
                                       "LUMESTACK_TEST_LOG=" + frames.string()};
    const ProcessResult run = runProcess(argv, env, "", userThenEnd);
    ASSERT_TRUE(seen.error.empty()) << seen.error;
    EXPECT_EQ(run.status, 0) << "ended by the close after the save, not killed\n" << run.err;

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
