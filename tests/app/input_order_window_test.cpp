// Click and type at once on a slow display, in the real program under the
// virtual display with real X input (xdotool): frames made slow on purpose
// (LUMESTACK_TEST_FRAME_DELAY), so the click on the properties panel's Name
// field and the keys typed right after it come in together. The keys go
// into the name (R does not rotate the selected lens, Delete does not
// delete it); a double-click on a number field and a number typed at once
// replace its value, as the saved layout file shows.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
#include "support/window_test_needs.h"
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

// The lens selected by a click on the canvas, `slowInput` sent, then Return
// and Ctrl+S, in the program with frames `frameDelayMs` slow; the layout
// as saved. `slowInput(wid, field)` is one xdotool command; `field` is
// where the Name or the X field is. Fails the test (and returns nothing)
// on a fault in the run itself.
using SlowInput = std::function<std::vector<std::string>(const std::string& wid, const std::function<ImVec2(const char*)>& field)>;

std::optional<Bench> slowSession(int frameDelayMs, const SlowInput& slowInput, Element& placed) {
    const fs::path dir = fs::temp_directory_path() / ("lumestack_input_order_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "config");

    Bench bench;
    Element lens = createElement(kBiconvexLens);
    lens.name = "L1";
    lens.x = 250;
    lens.y = 200;
    placed = addElement(bench, lens);
    const fs::path layout = dir / "one lens.gwl", view = dir / "view.txt", frames = dir / "frames.txt";
    if (!saveLayoutFile(bench, layout.string())) {
        ADD_FAILURE() << "could not write " << layout;
        return std::nullopt;
    }
    const ImVec2 nameField = fieldOf(bench, placed.id, "Name"), xField = fieldOf(bench, placed.id, "X");
    if (nameField.x < 0 || xField.x < 0) {
        ADD_FAILURE() << "the panel drew no Name or no X field";
        return std::nullopt;
    }
    const auto field = [&](const char* name) { return std::string(name) == "X" ? xField : nameField; };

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
        xdotool(slowInput(wid, field));
        settle();
        xdotool({"key", "Return"});
        settle();
        // Saved, it closes without a question (unsaved changes would keep it open).
        xdotool({"key", "ctrl+s"});
        settle();
        askWindowToClose(std::stoul(wid));
        for (int i = 0; i < 300 && !processEnded(pid); i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!processEnded(pid)) ::kill(pid, SIGKILL);
    };
    const std::vector<std::string> argv{LUMESTACK_BINARY_DIR "/lumestack", layout.string()};
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (dir / "config").string(), "APPDATA=",
                                       "LUMESTACK_TEST_VIEW=" + view.string(), "LUMESTACK_TEST_LOG=" + frames.string(),
                                       "LUMESTACK_TEST_FRAME_DELAY=" + std::to_string(frameDelayMs)};
    const ProcessResult run = runProcess(argv, env, "", user);
    Bench saved;
    const bool loaded = loadLayoutFile(layout.string(), saved);
    fs::remove_all(dir);
    if (!error.empty() || run.status != 0 || !loaded) {
        ADD_FAILURE() << error << " (exit status " << run.status << ")\n" << run.err;
        return std::nullopt;
    }
    return saved;
}

std::vector<std::string> moveAndClick(const std::string& wid, ImVec2 at, int clicks) {
    return {"mousemove", "--window", wid, std::to_string(int(at.x)), std::to_string(int(at.y)),
            "click",     "--repeat", std::to_string(clicks), "--delay", "40", "1"};
}

}  // namespace

// Frames slow enough that xdotool's click and keys all fall into one.
TEST(InputOrderWindow, ClickTheNameFieldAndTypeAtOnceOnASlowDisplay) {
    if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;
    Element placed;
    const std::optional<Bench> saved = slowSession(500, [](const std::string& wid, const auto& field) {
        std::vector<std::string> args = moveAndClick(wid, field("Name"), 1);
        for (const char* key : {"key", "r", "Delete", "x"}) args.push_back(key);
        return args;
    }, placed);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->elements.size(), 1u) << "Delete went to the canvas";
    EXPECT_EQ(saved->elements[0].name, "L1rx");
    EXPECT_EQ(saved->elements[0].angle, placed.angle) << "R went to the canvas";
}

// A double-click replayed a press a frame spans two frames of the GUI's
// clock, beyond the double-click time; it must still select X's value for
// the number typed at once. (The frames are kept shorter than the
// double-click time: the window library may report the second press a
// poll later than the first, and then the program cannot tell how close
// together they were.)
TEST(InputOrderWindow, DoubleClickANumberFieldAndTypeAtOnceOnASlowDisplay) {
    if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;
    Element placed;
    const std::optional<Bench> saved = slowSession(200, [](const std::string& wid, const auto& field) {
        std::vector<std::string> args = moveAndClick(wid, field("X"), 2);
        for (const char* key : {"key", "4"}) args.push_back(key);
        return args;
    }, placed);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->elements.size(), 1u);
    EXPECT_NEAR(saved->elements[0].x, 4 * kMmPerInch, 1e-9) << "the double-click or the number was lost";
}
