// Unattended runs of the window (tests, screenshots, frame-time
// measurements), driven by environment variables; the command line is not
// affected:
//   LUMESTACK_TEST_FRAMES=N        end the run after N drawn frames, as
//                                  File > Quit does but without asking about
//                                  unsaved changes; such a run draws every
//                                  frame instead of resting; SIGTERM ends it
//                                  early, as if its last frame had come
//   LUMESTACK_TEST_SCREENSHOT=png  save the last drawn frame as a PNG
//   LUMESTACK_TEST_REST=1          rest when idle all the same
//   LUMESTACK_TEST_PAN=px          pan the view by px pixels every frame
//   LUMESTACK_TEST_POINTER=1       move the pointer over the canvas every frame
//   LUMESTACK_TEST_DIRECT_CANVAS=1 draw the canvas without its cached layers
//   LUMESTACK_TEST_SNAP=0..3       start with that snap grid (3: holes)
//   LUMESTACK_TEST_SCREENSHOT_ON_USR1=1
//                                  save the next frame as the screenshot
//                                  whenever the process gets SIGUSR1 (pictures
//                                  of a gesture held by X input); such a run
//                                  never rests
//   LUMESTACK_TEST_LOG=path        append a line per drawn frame: "frame N T
//                                  B S", N counted from 1, T the window
//                                  library's time at its start (s), B 1 while
//                                  the shown trace is behind the bench, S 1
//                                  when the loop could rest after it (nothing
//                                  changed, no input waiting): a test sends
//                                  input once the window is ready and looks
//                                  once it is done
//   LUMESTACK_TEST_FRAME_DELAY=ms  sleep that long after every drawn frame,
//                                  as on a slow display: input made meanwhile
//                                  comes in all at once
//   LUMESTACK_TEST_READOUTS=path   at the end, write the shown trace's figures
//                                  and every detector's readout, and whether
//                                  they belong to the bench as it is then
#pragma once

#include <string>

struct AppState;
struct GLFWwindow;

struct TestMode {
    long frameLimit = 0;  // 0: run until closed
    std::string screenshot;
    bool rest = false;
    double panPixels = 0;
    bool movePointer = false;
    bool directCanvas = false;
    int snapMode = -1;  // -1: the program's default
    bool screenshotOnSignal = false;
    std::string frameLog;
    std::string readoutsFile;
    int frameDelayMs = 0;
};

TestMode readTestMode();

// Whether the loop may rest between frames in this run.
bool testModeAllowsRest(const TestMode& mode);

// True once after each SIGUSR1 of a screenshotOnSignal run.
bool signalledScreenshotDue();

// True once a frame-limited run has been sent SIGTERM.
bool signalledEnd();

// The scripted view and pointer changes, before frame number `frame`.
void applyTestInput(const TestMode& mode, AppState& app, GLFWwindow* window, long frame);

// The artificial slowness of a drawn frame, if asked for.
void delayTestFrame(const TestMode& mode);

// One line of the frame log, after frame number `frame` has been drawn;
// `settled`: the loop could rest after it.
void logTestFrame(const TestMode& mode, const AppState& app, long frame, double startTime, bool settled);

// The figures of the shown trace and readouts, for comparing with the
// command-line tracer's output of the same bench.
void writeTestReadouts(const TestMode& mode, const AppState& app);
