// Click and type at once on a slow display, in the real program under the
// virtual display with real X input (xdotool): frames made slow on purpose
// (LUMESTACK_TEST_FRAME_DELAY), so the click on the properties panel's
// Name field and the keys typed right after it come in together. The keys
// go into the name (R does not rotate the selected lens, Delete does not
// delete it); a double-click on a number field and a number typed at once
// replace its value, as the saved layout file shows.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/documents.h"
#include "app/headless_gui.h"
#include "layout/layout_file.h"
#include "model/catalogue.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "support/frame_log.h"
#include "support/run_process.h"
#include "ui/bench_view.h"
#include "ui/property_rows.h"
#include "x_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBiconvexLens = 9;

std::string xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = runProcess(argv).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where the panel draws the field `name` with the lens selected, found by
// the same frames run headless at the window's size.
ImVec2 fieldOf(const Bench& bench, int32_t id, const std::string& name) {
    HeadlessGui gui;
    adoptBench(gui.app, bench);
    gui.app.selectedId = id;
    std::vector<DrawnControl> drawn;
    setControlLog(&drawn);
    for (int i = 0; i < 4; ++i) {
        drawn.clear();
        gui.frame();
    }
    setControlLog(nullptr);
    for (const DrawnControl& c : drawn)
        if (c.name == name) return ImVec2((c.minX + c.maxX) / 2, (c.minY + c.maxY) / 2);
    return ImVec2(-1, -1);
}

}  // namespace

TEST(InputOrderWindow, ClickTheNameFieldAndTypeAtOnceOnASlowDisplay) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY: run the tests under xvfb-run";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
    const fs::path dir = fs::temp_directory_path() / ("lumestack_input_order_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");

    Bench bench;
    Element lens = createElement(kBiconvexLens);
    lens.name = "L1";
    lens.x = 250;
    lens.y = 200;
    const Element placed = addElement(bench, lens);
    const fs::path layout = dir / "one lens.gwl", view = dir / "view.txt", frames = dir / "frames.txt";
    ASSERT_TRUE(saveLayoutFile(bench, layout.string()));
    const ImVec2 nameField = fieldOf(bench, placed.id, "Name"), xField = fieldOf(bench, placed.id, "X");
    ASSERT_GE(nameField.x, 0) << "the panel drew no Name field";
    ASSERT_GE(xField.x, 0) << "the panel drew no X field";

    std::string error;
    const auto user = [&](int pid) {
        std::string wid;
        for (int i = 0; i < 600 && wid.empty() && !processEnded(pid); i++) {
            wid = xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
            wid = wid.substr(0, wid.find('\n'));
            if (wid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (wid.empty()) {
            error = "no window";
            return;
        }
        if (!settledAfter(pid, frames, 0, std::chrono::seconds(90))) {  // the first frames fit the view
            error = "the window never settled";
            return;
        }
        BenchView v;
        std::ifstream in(view);
        if (!(in >> v.canvasX >> v.canvasY >> v.canvasWidth >> v.canvasHeight >> v.centreX >> v.centreY >>
              v.pixelsPerMm)) {
            error = "no view";
            return;
        }
        const auto settle = [&] {
            if (!settledAfterInput(pid, frames, std::chrono::seconds(60)) && error.empty())
                error = "the window did not settle after the input";
        };
        const BenchVec body = bodyCentre(placed);
        const ScreenPoint p = worldToScreen(v, body.x, body.y);
        xdotool({"windowfocus", wid});
        xdotool({"mousemove", "--window", wid, std::to_string(int(p.x)), std::to_string(int(p.y)), "click", "1"});
        settle();  // the lens is selected
        // One command, within one slow frame: the click, then R, Delete and X.
        xdotool({"mousemove", "--window", wid, std::to_string(int(nameField.x)), std::to_string(int(nameField.y)),
                 "click", "1", "key", "r", "Delete", "x"});
        settle();
        xdotool({"key", "Return"});
        settle();
        // A double-click on X selects its value, replaced by the number typed at once.
        xdotool({"mousemove", "--window", wid, std::to_string(int(xField.x)), std::to_string(int(xField.y)), "click",
                 "--repeat", "2", "--delay", "40", "1", "key", "4", "Return"});
        settle();
        const std::string before = fileText(layout);
        xdotool({"key", "ctrl+s"});
        settle();
        if (fileText(layout) == before && error.empty()) error = "Ctrl+S saved nothing new";
        askWindowToClose(std::stoul(wid));  // saved: closes without a question
        for (int i = 0; i < 300 && !processEnded(pid); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!processEnded(pid)) ::kill(pid, SIGKILL);
    };
    const std::vector<std::string> argv{LUMESTACK_BINARY_DIR "/lumestack", layout.string()};
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (dir / "config").string(), "APPDATA=",
                                       "LUMESTACK_TEST_VIEW=" + view.string(), "LUMESTACK_TEST_LOG=" + frames.string(),
                                       "LUMESTACK_TEST_FRAME_DELAY=250"};
    const ProcessResult run = runProcess(argv, env, "", user);
    ASSERT_TRUE(error.empty()) << error << "\n" << run.err;
    EXPECT_EQ(run.status, 0) << run.err;

    Bench saved;
    ASSERT_TRUE(loadLayoutFile(layout.string(), saved));
    ASSERT_EQ(saved.elements.size(), 1u) << "Delete went to the canvas";
    EXPECT_EQ(saved.elements[0].name, "L1rx");
    EXPECT_EQ(saved.elements[0].angle, placed.angle) << "R went to the canvas";
    EXPECT_NEAR(saved.elements[0].x, 4 * kMmPerInch, 1e-9) << "the double-click or the number was lost";
    fs::remove_all(dir);
}
