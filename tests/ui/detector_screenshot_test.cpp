// The detector windows in the real program on the (virtual) display: the
// spectrometer's strip runs from blue to red, the interferometer's shows
// fringes, and the windows of examples 0, 4 and 6 are saved as pictures
// beside the test output (the project's docs show them). Clicks are real X
// input from xdotool, sent once the program says its window has settled.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/documents.h"
#include "app/headless_gui.h"
#include "examples/examples.h"
#include "layout/layout_file.h"
#include "support/frame_log.h"
#include "support/run_process.h"
#include "ui/bench_view.h"
#include "ui/detector_plots.h"

namespace fs = std::filesystem;

namespace {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    BenchView view;

    const unsigned char* at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
    int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
};

fs::path outputDir(const std::string& name) {
    return fs::path(LUMESTACK_BINARY_DIR) / "test_output" / "detector_windows" / name;
}

// Drives the running program `pid`: once its window has settled, clicks at
// each point in turn, waits until it has taken the clicks in and settled
// again, then ends the run (its last frame is the screenshot). What went
// wrong, or empty.
std::string clickWhenReady(int pid, const fs::path& frameLog, const std::vector<Rect>& clicks) {
    std::string why;
    if (!settledAfter(pid, frameLog, 0, std::chrono::seconds(90))) {
        why = "the window never settled";
    } else {
        const ProcessResult found =
            runProcess({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        const std::string window = found.out.substr(0, found.out.find('\n'));
        if (window.empty()) why = "no window found";
        for (const Rect& c : clicks) {
            if (window.empty()) break;
            runProcess({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(c.x), std::to_string(c.y)});
            runProcess({"/usr/bin/xdotool", "click", "1"});
        }
        if (!window.empty() && !settledAfterInput(pid, frameLog, std::chrono::seconds(60)))
            why = "the window did not settle after the clicks";
    }
    ::kill(pid, SIGTERM);
    return why;
}

// Runs the program in `dir` on a layout file (none: the start-up bench,
// example 0) with the GUI settings text `ini`, clicks at `clicks` once the
// windows are up (a run without clicks draws a few frames), and reads back
// the last frame. Empty on success.
std::string takeShot(const fs::path& dir, const std::string& layoutFile, const std::string& ini,
                     const std::vector<Rect>& clicks, Shot& shot) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "SKIP no DISPLAY: run the tests under xvfb-run";
    if (!clicks.empty() && !fs::exists("/usr/bin/xdotool")) return "SKIP xdotool is not installed";
    const fs::path settings = dir / "settings", png = dir / "shot.png", view = dir / "view.txt",
                   frameLog = dir / "frames.txt";
    fs::remove_all(settings);
    fs::create_directories(settings / "Lumestack");
    if (!ini.empty()) std::ofstream(settings / "Lumestack" / "lumestack_layout.ini") << ini;
    fs::remove(png);
    fs::remove(view);
    fs::remove(frameLog);
    // A run with clicks ends when they are done; its frame limit only bounds a run gone wrong.
    const int frames = clicks.empty() ? 12 : 100000;
    const std::vector<std::string> env = {"APPDATA=", "XDG_CONFIG_HOME=" + settings.string(),
                                          "LUMESTACK_TEST_FRAMES=" + std::to_string(frames),
                                          "LUMESTACK_TEST_SCREENSHOT=" + png.string(),
                                          "LUMESTACK_TEST_VIEW=" + view.string(),
                                          "LUMESTACK_TEST_LOG=" + frameLog.string()};
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir.string(), LUMESTACK_BINARY_DIR "/lumestack"};
    if (!layoutFile.empty()) argv.push_back(layoutFile);

    std::string driving;
    std::function<void(int)> drive;
    if (!clicks.empty()) drive = [&](int pid) { driving = clickWhenReady(pid, frameLog, clicks); };
    const ProcessResult run = runProcess(argv, env, "", drive);
    std::ofstream(dir / "log.txt") << run.out << run.err;
    if (run.status != 0) return "the program failed, see " + (dir / "log.txt").string();
    if (!driving.empty()) return driving;

    std::ifstream vf(view);
    BenchView& v = shot.view;
    if (!(vf >> v.canvasX >> v.canvasY >> v.canvasWidth >> v.canvasHeight)) return "no view recorded";
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &shot.width, &shot.height, &channels, 4);
    if (!data) return "no screenshot";
    shot.rgba.assign(data, data + size_t(shot.width) * size_t(shot.height) * 4);
    stbi_image_free(data);
    return "";
}

#define TAKE_SHOT(dir, file, ini, clicks, shot)                            \
    do {                                                                   \
        fs::create_directories(dir);                                       \
        const std::string why = takeShot(dir, file, ini, clicks, shot);    \
        if (why.rfind("SKIP ", 0) == 0) GTEST_SKIP() << why.substr(5);     \
        ASSERT_TRUE(why.empty()) << why;                                   \
    } while (0)

Rect firstWindow(const Shot& shot) {
    const WindowPlacement p = firstUsePlacement(0, shot.view.canvasX, shot.view.canvasY, shot.view.canvasWidth, 1);
    return {int(p.x), int(p.y), int(p.width), int(p.height)};
}

// The middle row of the colour strip in a window: below the title, the
// first row that is mostly the strip's near-black background.
int stripMiddle(const Shot& shot, const Rect& w) {
    for (int y = w.y + 20; y < w.y + 150; ++y) {
        int dark = 0;
        for (int x = w.x + 12; x < w.x + w.w - 12; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (p[0] < 10 && p[1] < 10 && p[2] < 12) ++dark;
        }
        if (dark > (w.w - 24) / 2) return y + 20;
    }
    return -1;
}

void saveCrop(const Shot& shot, Rect r, const fs::path& path) {
    r.x = std::max(r.x, 0);
    r.y = std::max(r.y, 0);
    r.w = std::min(r.w, shot.width - r.x);
    r.h = std::min(r.h, shot.height - r.y);
    std::vector<unsigned char> out;
    for (int y = r.y; y < r.y + r.h; ++y) out.insert(out.end(), shot.at(r.x, y), shot.at(r.x, y) + 4 * r.w);
    ASSERT_TRUE(stbi_write_png(path.c_str(), r.w, r.h, 4, out.data(), r.w * 4)) << path;
}

Rect grown(Rect r) { return {r.x - 4, r.y - 4, r.w + 8, r.h + 8}; }

TEST(DetectorScreenshot, SpectrometerStripRunsFromBlueToRed) {
    Shot shot;
    const fs::path dir = outputDir("example-0");
    TAKE_SHOT(dir, "", "", {}, shot);
    const Rect w = firstWindow(shot);
    saveCrop(shot, grown(w), dir.parent_path() / "example-0.png");
    // The window's place is kept with the GUI settings, under its fixed id.
    std::ifstream ini(dir / "settings" / "Lumestack" / "lumestack_layout.ini");
    const std::string settings((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("[Window][###det"), std::string::npos) << settings;
    const int y = stripMiddle(shot, w);
    ASSERT_GT(y, 0) << "no strip in the window at " << w.x << ", " << w.y;

    double red = 0, blue = 0, redSum = 0, blueSum = 0;
    int firstLit = -1, lastLit = -1;
    for (int x = w.x + 12; x < w.x + w.w - 12; ++x) {
        const unsigned char* p = shot.at(x, y);
        if (p[0] + p[1] + p[2] < 90) continue;
        if (firstLit < 0) firstLit = x;
        lastLit = x;
        red += double(x) * p[0];
        redSum += p[0];
        blue += double(x) * p[2];
        blueSum += p[2];
    }
    ASSERT_GT(lastLit - firstLit, w.w / 3) << "the band of colours is missing";
    EXPECT_GT(red / redSum - blue / blueSum, (lastLit - firstLit) / 5.0) << "blue must lie left of red";
    EXPECT_GT(shot.at(firstLit + 3, y)[2], shot.at(firstLit + 3, y)[0]) << "left end blue or violet";
    EXPECT_GT(shot.at(lastLit - 3, y)[0], shot.at(lastLit - 3, y)[2]) << "right end red";
}

TEST(DetectorScreenshot, InterferometerStripShowsFringes) {
    Shot shot;
    const fs::path dir = outputDir("example-4");
    fs::create_directories(dir);
    ASSERT_TRUE(saveLayoutFile(buildExample(4), (dir / "michelson.gwl").string()));
    TAKE_SHOT(dir, "michelson.gwl", "", {}, shot);
    const Rect w = firstWindow(shot);
    saveCrop(shot, grown(w), dir.parent_path() / "example-4.png");
    const int y = stripMiddle(shot, w);
    ASSERT_GT(y, 0);

    int brightest = 0;
    for (int x = w.x + 12; x < w.x + w.w - 12; ++x) brightest = std::max(brightest, shot.brightness(x, y));
    ASSERT_GT(brightest, 200);
    // Bright and dark bands in turn: count the dark-to-bright crossings.
    int fringes = 0;
    bool bright = false;
    for (int x = w.x + 12; x < w.x + w.w - 12; ++x) {
        const int b = shot.brightness(x, y);
        if (!bright && b > brightest * 6 / 10) {
            bright = true;
            ++fringes;
        } else if (bright && b < brightest * 3 / 10) {
            bright = false;
        }
    }
    EXPECT_GE(fringes, 4);
}

// Where the "More" header of each window lies, found headless with the same
// settings: the program at scale 1 lays its windows out alike.
std::vector<Rect> moreHeaders(const Bench& bench, const std::string& ini) {
    HeadlessGui gui;
    ImGui::LoadIniSettingsFromMemory(ini.c_str());
    adoptBench(gui.app, bench);
    for (int i = 0; i < 8; ++i) gui.frame();
    std::vector<Rect> headers;
    for (const Element& e : bench.elements) {
        if (e.type != Detector) continue;
        ImGuiWindow* w = ImGui::FindWindowByName(("###det" + std::to_string(e.id)).c_str());
        if (!w) continue;
        const ImGuiID id = ImHashStr("More", 0, w->ID);
        const float x = w->Pos.x + 80;
        for (float y = w->Pos.y + 30; y < w->Pos.y + w->Size.y; y += 2) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            gui.frame();
            if (GImGui->HoveredId == id) {
                headers.push_back({int(x), int(y + 4)});
                break;
            }
        }
    }
    return headers;
}

TEST(DetectorScreenshot, PolarizationEllipseInTheMoreSection) {
    const Bench bench = buildExample(6);
    std::string ini;
    Rect all{280, 70, 0, 640};
    int placed = 0;
    for (const Element& e : bench.elements) {
        if (e.type != Detector) continue;
        const int x = 280 + placed++ * 320;
        ini += "[Window][###det" + std::to_string(e.id) + "]\nPos=" + std::to_string(x) + ",70\nSize=310,640\n\n";
        all.w = x + 310 - all.x;
    }
    ASSERT_EQ(placed, 2);
    const std::vector<Rect> clicks = moreHeaders(bench, ini);
    ASSERT_EQ(clicks.size(), 2u);

    Shot shot;
    const fs::path dir = outputDir("example-6");
    fs::create_directories(dir);
    ASSERT_TRUE(saveLayoutFile(bench, (dir / "polarization.gwl").string()));
    TAKE_SHOT(dir, "polarization.gwl", ini, clicks, shot);
    saveCrop(shot, grown(all), dir.parent_path() / "example-6.png");

    // The open section shows the ellipse in the accent colour, at the label
    // column below the header (the header was found 80 px into the window).
    for (const Rect& c : clicks) {
        int accent = 0;
        for (int y = c.y; y < c.y + 400; ++y)
            for (int x = c.x + 52; x < c.x + 130; ++x) {
                const unsigned char* p = shot.at(x, y);
                if (p[0] > 180 && p[1] > 70 && p[1] < 140 && p[2] < 70) ++accent;
            }
        EXPECT_GT(accent, 20) << "no ellipse under the header at " << c.x << ", " << c.y;
    }
}

}  // namespace
