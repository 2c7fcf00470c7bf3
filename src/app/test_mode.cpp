/*
 * Turns environment variables into a TestMode once, then acts on it in hooks called around the
 * drawn frames: scripted input before a frame, the delay and the log line after it. A number that
 * does not parse or is out of range is reported on stderr and replaced by the value that leaves
 * its feature off, so the run goes on. The signal handlers do no work themselves; they set flags
 * that the main loop polls through signalledEnd and signalledScreenshotDue.
 */
#include "app/test_mode.h"

#include <GLFW/glfw3.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <chrono>
#include <thread>

#include "app/app_state.h"
#include "detectors/bench_evaluation.h"

namespace {

// An empty variable counts as unset. The number readers rely on this: strtol on empty text returns
// 0 with end at the terminator, which would look like a complete number. The pointer belongs to
// the environment, so text to be kept is copied.
const char* variable(const char* name) {
    const char* text = std::getenv(name);
    return text && *text ? text : nullptr;
}

// Any text except a plain "0" switches the flag on, "false" and "00" included.
bool flag(const char* name) {
    const char* text = variable(name);
    return text && std::strcmp(text, "0") != 0;
}

// A whole positive frame count, or 0 (run until closed) for anything else.
long frameLimit() {
    const char* text = variable("LUMESTACK_TEST_FRAMES");
    if (!text) return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n <= 0) {
        std::fprintf(stderr, "Ignoring LUMESTACK_TEST_FRAMES=%s: not a positive whole number\n", text);
        return 0;
    }
    return n;
}

double panPixels() {
    const char* text = variable("LUMESTACK_TEST_PAN");
    if (!text) return 0;
    char* end = nullptr;
    const double px = std::strtod(text, &end);
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    // Fractions such as 2.5 are accepted.
    if (*end != '\0' || !(px > 0 && px < 1000)) {
        std::fprintf(stderr, "Ignoring LUMESTACK_TEST_PAN=%s: not a pixel count\n", text);
        return 0;
    }
    return px;
}

int frameDelay() {
    const char* text = variable("LUMESTACK_TEST_FRAME_DELAY");
    if (!text) return 0;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    // Needs no errno check: on overflow strtol returns the largest or smallest long, and both fall
    // outside the range. The limit also makes the cast to int lossless.
    if (*end != '\0' || ms <= 0 || ms > 10000) {
        std::fprintf(stderr, "Ignoring LUMESTACK_TEST_FRAME_DELAY=%s: not a number of milliseconds up to 10000\n", text);
        return 0;
    }
    return int(ms);
}

int snapMode() {
    const char* text = variable("LUMESTACK_TEST_SNAP");
    if (!text) return -1;
    // Exactly one digit; for "12" the second character is not the terminator and the text is
    // rejected.
    if (text[0] >= '0' && text[0] <= '3' && text[1] == '\0') return text[0] - '0';
    std::fprintf(stderr, "Ignoring LUMESTACK_TEST_SNAP=%s: not 0, 1, 2 or 3\n", text);
    return -1;
}

// volatile sig_atomic_t is the type a signal handler may write portably. Being flags and not
// counters, they merge several signals that arrive between two polls.
volatile std::sig_atomic_t screenshotSignals = 0;
volatile std::sig_atomic_t endSignals = 0;

void onScreenshotSignal(int) { screenshotSignals = 1; }
void onEndSignal(int) { endSignals = 1; }

}  // namespace

bool signalledEnd() { return endSignals != 0; }

// Reading consumes the request, so ask once per frame. A signal that comes after the flag is
// cleared asks for a further screenshot.
bool signalledScreenshotDue() {
    if (screenshotSignals == 0) return false;
    screenshotSignals = 0;
    return true;
}

// The order matters towards the end: the screenshot path, frame limit and rest flag must be known
// before it is decided which signals to handle.
TestMode readTestMode() {
    TestMode mode;
    mode.frameLimit = frameLimit();
    if (const char* png = variable("LUMESTACK_TEST_SCREENSHOT")) mode.screenshot = png;
    mode.rest = flag("LUMESTACK_TEST_REST");
    mode.panPixels = panPixels();
    mode.movePointer = flag("LUMESTACK_TEST_POINTER");
    mode.directCanvas = flag("LUMESTACK_TEST_DIRECT_CANVAS");
    mode.snapMode = snapMode();
    mode.frameDelayMs = frameDelay();
    // Without a screenshot path no handler is installed, and SIGUSR1 keeps its default action of
    // ending the process.
    mode.screenshotOnSignal = flag("LUMESTACK_TEST_SCREENSHOT_ON_USR1") && !mode.screenshot.empty();
    if (mode.screenshotOnSignal) std::signal(SIGUSR1, onScreenshotSignal);
    // A signal does not wake a resting loop, so only runs that never rest end on one.
    if (mode.frameLimit > 0 && !testModeAllowsRest(mode)) std::signal(SIGTERM, onEndSignal);
    if (const char* log = variable("LUMESTACK_TEST_LOG")) mode.frameLog = log;
    if (const char* readouts = variable("LUMESTACK_TEST_READOUTS")) mode.readoutsFile = readouts;
    return mode;
}

bool testModeAllowsRest(const TestMode& mode) {
    // A signal does not wake a resting loop.
    if (mode.screenshotOnSignal) return false;
    // A limit of 300 frames alone gives false, so the frames pass without input; with the rest
    // flag as well, or with no limit, it gives true.
    return mode.frameLimit == 0 || mode.rest;
}

void applyTestInput(const TestMode& mode, AppState& app, GLFWwindow* window, long frame) {
    const BenchView& v = app.view;
    // Set on the first frame alone, so a later change of snap mode during the run stands.
    if (frame == 0 && mode.snapMode >= 0) app.snapMode = SnapMode(mode.snapMode);
    if (mode.panPixels > 0 && app.fitFramesLeft == 0) {
        // Back and forth, so that the board stays in view on long runs.
        const double direction = (frame / 200) % 2 == 0 ? 1 : -1;
        // Dividing by the zoom keeps the pan constant on screen. With 2 px per frame at 4 px per
        // mm the centre moves 0.5 mm a frame, so 100 mm in 200 frames and then back.
        app.view.centreX -= direction * mode.panPixels / v.pixelsPerMm;
    }
    if (mode.movePointer && window) {
        // A slow circle around the canvas centre, as a hand moving over it.
        const double t = double(frame) * 0.05;
        // The radius follows the shorter side, so the circle stays inside the canvas: 180 px on
        // 800 by 600. At 0.05 rad per frame a turn takes about 126 frames, and the path depends on
        // the frame number, not on time.
        const double r = 0.3 * std::min(v.canvasWidth, v.canvasHeight);
        glfwSetCursorPos(window, v.canvasX + v.canvasWidth / 2 + r * std::cos(t),
                         v.canvasY + v.canvasHeight / 2 + r * std::sin(t));
    }
}

void delayTestFrame(const TestMode& mode) {
    if (mode.frameDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(mode.frameDelayMs));
}

void logTestFrame(const TestMode& mode, const AppState& app, long frame, double startTime, bool settled) {
    if (mode.frameLog.empty()) return;
    // Opened and closed per line, so a test can read the lines while the program is still running.
    if (std::FILE* f = std::fopen(mode.frameLog.c_str(), "a")) {
        std::fprintf(f, "frame %ld %.6f %d %d\n", frame, startTime, app.traceWorker.behind ? 1 : 0,
                     settled ? 1 : 0);
        std::fclose(f);
    }
}

void writeTestReadouts(const TestMode& mode, const AppState& app) {
    if (mode.readoutsFile.empty()) return;
    std::FILE* f = std::fopen(mode.readoutsFile.c_str(), "w");
    if (!f) return;
    // Named and printed as the command-line tracer's JSON names and prints them.
    const TraceResult& t = app.traceResult;
    // The stored signature belongs to the shown trace; comparing it with one made from the present
    // bench and settings tells whether the figures below are up to date.
    const bool current = app.traceSignature == traceSignature(app.bench, app.traceSettings, app.interference);
    std::fprintf(f, "current %s\n", current ? "true" : "false");
    // 17 significant digits let a double be read back exactly, so outputs can be compared without
    // a tolerance.
    std::fprintf(f, "trace.emitted %.17g\ntrace.onDetectors %.17g\ntrace.absorbed %.17g\ntrace.leftBench %.17g\n",
                 t.emitted, t.onDetectors, t.absorbed, t.leftBench);
    std::fprintf(f, "trace.sourceRays %d\ntrace.segments %zu\ntrace.limitReached %s\n", t.sourceRays,
                 t.segments.size(), t.limitReached ? "true" : "false");
    for (const auto& [id, r] : app.readouts) {
        // The first entry spells out std::pair to give the list its element type; the others are
        // converted to it.
        for (const auto& [name, value] :
             {std::pair{"power", r.power}, {"rawPower", r.rawPower}, {"centroid", r.centroid},
              {"rmsWidth", r.rmsWidth}, {"fwhm", r.fwhm}, {"peakIrradiance", r.peakIrradiance},
              {"visibility", r.visibility}})
            std::fprintf(f, "detector.%d.%s %.17g\n", id, name, value);
        std::fprintf(f, "detector.%d.rayCount %u\n", id, r.rayCount);
    }
    std::fclose(f);
}
