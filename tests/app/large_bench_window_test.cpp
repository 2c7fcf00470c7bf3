// A 2000-element bench in the real program on the (virtual) display: it is
// opened, its lone corner mirror clicked and moved with the arrow keys, the
// bench saved with Ctrl+S and the window closed as a window manager closes
// it. Input is real X events (xdotool). The frame log shows the window
// drawing while the traces run; the readouts it shows at the end are the
// command-line tracer's for the saved bench, figure for figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "large_bench.h"
#include "layout/layout_file.h"
#include "app/x_window.h"
#include "support/run_process.h"
#include "support/window_test_needs.h"
#include "ui/bench_view.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Coherent light on fine detectors: the readouts take long enough for frames
// to come while they run. The sanitizer build, some ten times slower, runs
// the same steps on less light.
#if defined(__SANITIZE_ADDRESS__)
constexpr LargeBenchShape kBench{
    .elements = 2000, .sources = 12, .raysPerSource = 101, .coherentSources = true, .detectorPixels = 1024};
#else
constexpr LargeBenchShape kBench{
    .elements = 2000, .sources = 40, .raysPerSource = 2001, .coherentSources = true, .detectorPixels = 4096};
#endif
constexpr int kPresses = 4;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct FrameLine {
    long frame = 0;
    double time = 0;
    bool behind = false;
};

std::vector<FrameLine> readFrameLog(const fs::path& p) {
    std::vector<FrameLine> lines;
    std::ifstream in(p);
    std::string word;
    FrameLine l;
    int behind = 0, settled = 0;
    while (in >> word >> l.frame >> l.time >> behind >> settled) {
        l.behind = behind != 0;
        lines.push_back(l);
    }
    return lines;
}

void xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    runProcess(argv);
}

// A key held long enough for a frame to see it (the GUI library reads key
// states once a frame), and let go before it repeats.
void pressKey(const std::string& key) {
    xdotool({"keydown", key});
    std::this_thread::sleep_for(milliseconds(120));
    xdotool({"keyup", key});
}

// Waits until `done` holds, checking every 20 ms; false at the deadline.
template <typename Done>
bool waitFor(Done&& done, seconds limit) {
    const auto deadline = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// The shown trace has caught up with the bench after having been behind it.
bool caughtUp(const fs::path& log, size_t from) {
    const std::vector<FrameLine> lines = readFrameLog(log);
    bool wasBehind = false;
    for (size_t i = from; i < lines.size(); ++i) wasBehind = wasBehind || lines[i].behind;
    return wasBehind && !lines.empty() && !lines.back().behind;
}

struct Paths {
    fs::path layout, log, view, readouts, pid;
};

// The user's part, while the program runs: wait for the first trace, click
// the mirror, move it, wait for its trace, save, close. Empty on success.
std::string drive(const Paths& p, const std::string& original, size_t& pressFrame) {
    if (!waitFor([&] { return caughtUp(p.log, 0); }, minutes(10))) return "the first trace never finished";
    // By the process, not the title: the window of an earlier test may linger.
    std::ifstream pidFile(p.pid);
    std::string pid;
    if (!(pidFile >> pid)) return "no process id";
    const ProcessResult found = runProcess({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--pid", pid});
    const std::string window = found.out.substr(0, found.out.find('\n'));
    if (window.empty()) return "no window";

    BenchView v;
    std::ifstream vf(p.view);
    if (!(vf >> v.canvasX >> v.canvasY >> v.canvasWidth >> v.canvasHeight >> v.centreX >> v.centreY >> v.pixelsPerMm))
        return "no view recorded";
    const ScreenPoint at = worldToScreen(v, kLoneMirrorX, kLoneMirrorY);
    // Without a window manager nothing gives the window the keyboard.
    xdotool({"windowfocus", window});
    xdotool({"mousemove", "--window", window, std::to_string(int(at.x)), std::to_string(int(at.y))});
    std::this_thread::sleep_for(milliseconds(300));
    xdotool({"click", "1"});
    std::this_thread::sleep_for(milliseconds(500));

    pressFrame = readFrameLog(p.log).size();
    for (int i = 0; i < kPresses; ++i) {
        pressKey("Right");
        std::this_thread::sleep_for(milliseconds(150));
    }
    // Each press has reached a frame long before this (the loop wakes on input).
    std::this_thread::sleep_for(seconds(1));
    if (!waitFor([&] { return caughtUp(p.log, pressFrame); }, minutes(10))) return "the moved bench was never traced";

    xdotool({"keydown", "ctrl"});
    pressKey("s");
    xdotool({"keyup", "ctrl"});
    if (!waitFor([&] { return readFile(p.layout) != original; }, seconds(60))) return "Ctrl+S did not save";
    askWindowToClose(std::stoul(window));
    return "";
}

// "key value" lines of the program's readout dump.
std::map<std::string, std::string> readDump(const fs::path& p) {
    std::map<std::string, std::string> figures;
    std::ifstream in(p);
    std::string key, value;
    while (in >> key >> value) figures[key] = value;
    return figures;
}

// The value after "key": in text from `from` on, up to the next comma or line end.
std::string jsonValue(const std::string& json, const std::string& key, size_t from) {
    const size_t at = json.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 4;
    return json.substr(start, json.find_first_of(",\n", start) - start);
}

// The same figures from the tracer's JSON, under the dump's names.
std::map<std::string, std::string> tracerFigures(const std::string& json) {
    std::map<std::string, std::string> figures;
    const size_t trace = json.find("\"trace\": {");
    for (const char* key : {"emitted", "onDetectors", "absorbed", "leftBench", "sourceRays", "segments", "limitReached"})
        figures[std::string("trace.") + key] = jsonValue(json, key, trace);
    const size_t detectors = json.find("\"detectors\": [");
    for (size_t at = json.find("\"id\": ", detectors); at != std::string::npos; at = json.find("\"id\": ", at + 1)) {
        const std::string id = jsonValue(json, "id", at);
        for (const char* key : {"power", "rawPower", "centroid", "rmsWidth", "fwhm", "peakIrradiance", "visibility",
                                "rayCount"})
            figures["detector." + id + "." + key] = jsonValue(json, key, at);
    }
    return figures;
}

// Frames drawn from `from` on while the shown trace was behind the bench,
// the longest pause between two frames among them, and how long it was
// behind in all (from its first such frame to the frame that caught up).
struct TracingFrames {
    int count = 0;
    double longestGap = 0;
    double behindFor = 0;
};

TracingFrames framesWhileTracing(const std::vector<FrameLine>& lines, size_t from) {
    TracingFrames t;
    for (size_t i = from; i < lines.size(); ++i) {
        if (!lines[i].behind) continue;
        ++t.count;
        if (i + 1 < lines.size()) {
            const double gap = lines[i + 1].time - lines[i].time;
            t.longestGap = std::max(t.longestGap, gap);
            t.behindFor += gap;
        }
    }
    return t;
}

class LargeBenchWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = missingForWindowTests(); !why.empty()) GTEST_SKIP() << why;
        dir = fs::temp_directory_path() / ("lumestack_large_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    fs::path dir;
};

}  // namespace

TEST_F(LargeBenchWindow, AnswersWhileTracingAndShowsTheTracersReadout) {
    const Paths p{dir / "large.gwl", dir / "frames.log", dir / "view.txt", dir / "readouts.txt", dir / "pid"};
    const Bench bench = largeBench(kBench);
    ASSERT_TRUE(saveLayoutFile(bench, p.layout.string()));
    const std::string original = readFile(p.layout);

    std::string failure = "not run";
    size_t pressFrame = 0;
    std::thread user([&] { failure = drive(p, original, pressFrame); });
    // The shell leaves its process id for the user's part and becomes the program.
    const ProcessResult run = runProcess(
        {"/bin/sh", "-c", "echo $$ > \"$0\"; exec \"$1\" \"$2\"", p.pid.string(), LUMESTACK_BINARY_DIR "/lumestack",
         p.layout.string()},
        {"APPDATA=", "XDG_CONFIG_HOME=" + (dir / "config").string(), "LUMESTACK_TEST_LOG=" + p.log.string(),
         "LUMESTACK_TEST_VIEW=" + p.view.string(), "LUMESTACK_TEST_READOUTS=" + p.readouts.string()});
    user.join();
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(failure, "");

    // The window drew on while the traces ran, after the start and after the presses.
    const std::vector<FrameLine> lines = readFrameLog(p.log);
    pressFrame = std::min(pressFrame, lines.size());
    const TracingFrames atStart = framesWhileTracing({lines.begin(), lines.begin() + long(pressFrame)}, 0);
    const TracingFrames moving = framesWhileTracing(lines, pressFrame);
    std::printf("frames while tracing: %d in %.2f s at the start (longest pause %.3f s), %d in %.2f s after the "
                "presses (longest pause %.3f s)\n",
                atStart.count, atStart.behindFor, atStart.longestGap, moving.count, moving.behindFor,
                moving.longestGap);
    EXPECT_GE(atStart.count, 2);
    EXPECT_GE(moving.count, 2);

    Bench saved;
    ASSERT_TRUE(loadLayoutFile(p.layout.string(), saved));
    ASSERT_EQ(saved.elements.size(), bench.elements.size());
    EXPECT_GT(saved.elements[0].x, bench.elements[0].x) << "the arrow keys did not move the mirror";
    EXPECT_EQ(saved.elements[0].y, bench.elements[0].y);

    const std::map<std::string, std::string> shown = readDump(p.readouts);
    ASSERT_EQ(shown.count("current"), 1u) << "no readouts written";
    EXPECT_EQ(shown.at("current"), "true") << "the readouts shown were not the saved bench's";
    const ProcessResult traced = runProcess({LUMESTACK_BINARY_DIR "/lumestack-trace", p.layout.string()});
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::map<std::string, std::string> expected = tracerFigures(traced.out);
    EXPECT_GT(expected.size(), 7u) << "the bench has no detectors";
    for (const auto& [key, value] : expected) {
        const auto it = shown.find(key);
        ASSERT_NE(it, shown.end()) << key;
        EXPECT_EQ(it->second, value) << key;
    }
}
