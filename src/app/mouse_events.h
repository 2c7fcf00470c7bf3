// Mouse buttons as they change between frames. The GUI library reads the
// buttons and the pointer once a frame, so a click that goes down and up
// within one slow frame would be seen up where the pointer is a frame later,
// not where it was clicked. The window library's callbacks queue each change
// with the pointer position at that moment; the frames take them in order,
// one a frame, each where it happened: a frame that moves the pointer to
// a change's position comes before the change when the GUI saw the pointer
// elsewhere (so a drag shows its end held down before the release). A
// change carries the modifier keys held at it, so a Ctrl+click stays one
// however the key and the click share out over the frames.
#pragma once

#include <vector>

struct GLFWwindow;
struct ImGuiIO;

constexpr int kQueuedMouseButtons = 5;

struct MouseButtonChange {
    int button = 0;
    bool down = false;
    double x = 0, y = 0;  // pointer position in window coordinates at the change
    int mods = 0;         // GLFW_MOD_* held at the change
};

struct MouseEventQueue {
    std::vector<MouseButtonChange> pending;  // oldest first
    bool down[kQueuedMouseButtons] = {};      // as the GUI was last told
    double pointerX = 0, pointerY = 0;        // the last reported pointer position
    bool pointerKnown = false;
    float shownX = 0, shownY = 0;             // the pointer position the GUI saw last frame
    bool modsShown = false;                   // the last frame's modifiers came from a change
};

// Calls from the window library's callbacks.
void recordPointer(MouseEventQueue& queue, double x, double y);
void recordMouseButton(MouseEventQueue& queue, int button, bool down, int mods = 0);

// Between the backend's new frame (which has set io's buttons and pointer
// from the window's present state) and the GUI's: the oldest queued change
// that changes a button, or the pointer's move to it; with nothing queued,
// the present state stands (the modifiers as io's keys hold them).
void feedMouseEvents(MouseEventQueue& queue, ImGuiIO& io);

// Whether changes wait for further frames (the loop must not rest).
bool mouseEventsPending(const MouseEventQueue& queue);

// Installs the callbacks on `window`, after the GUI backend's own (which
// still run). `queue` must outlive the window's events.
void installMouseEventQueue(GLFWwindow* window, MouseEventQueue& queue);
