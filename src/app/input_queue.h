// Keys, typed characters, mouse buttons and the wheel, held in one queue in
// the order the user made them and handed to the GUI a frame's share at a
// time. The GUI library reads the key and button state once a frame, so on
// a slow frame a quick tap or click would be lost, and input of different
// kinds that fell into one frame would be seen at once, in no order: the
// characters typed right after a click could reach the field that had the
// keys before it, or the canvas as key commands.
//
// A frame takes from the front of the queue either keyboard events or one
// pointer event, never both:
// - keyboard: every key and character event up to the first release after
//   a press, or up to the next change of a key that already changed in this
//   share; so a quick tap is seen once, a chord's modifiers stay down with
//   its key, and repeats and characters never hold events back. While a
//   text field has the keys, a run of typing (the keys that typed a
//   character, Shift, the characters) goes in one frame, not a key a
//   frame; characters then share a frame with no press of another key;
// - a button change, alone, at the pointer position it happened at; when
//   the GUI saw the pointer elsewhere, a frame that only moves it there
//   comes first (so a drag shows its end held before the release);
// - wheel turns at one position, at that position.
// Motion itself is not queued: each frame shows the pointer where it was
// at the next event still waiting (or where it is now, once none waits).
//
// A double-click replayed over slow frames would span more of the GUI's
// clock than the user took, so the time of each press is handed to the GUI
// as the events' own spacing. The window library tells only when it
// reported an event, a frame after it was made on a slow display, so two
// presses count as far apart as they surely were: from the later press's
// earliest moment (the frame before the one that reported it) to the
// moment the earlier one was reported.
#pragma once

#include <vector>

struct GLFWwindow;
struct ImGuiIO;

constexpr int kQueuedMouseButtons = 5;

enum class InputKind { Key, Character, Button, Wheel };

struct InputEvent {
    InputKind kind = InputKind::Key;
    int key = 0;                 // Key: the window library's key code
    int scancode = 0;
    int action = 0;              // Key: GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
    int mods = 0;
    unsigned int character = 0;  // Character
    int button = 0;              // Button
    bool down = false;
    double wheelX = 0, wheelY = 0;  // Wheel
    double x = 0, y = 0;         // pointer position in window coordinates at the event
    double time = 0;             // window library's time when the event was reported (s)
    double since = 0;            // the earliest it can have been made: the last delivery before it
};

struct InputQueue {
    std::vector<InputEvent> pending;        // oldest first
    double pointerX = 0, pointerY = 0;      // the last reported pointer position
    bool pointerKnown = false;
    bool down[kQueuedMouseButtons] = {};    // buttons as the GUI was last told
    float shownX = 0, shownY = 0;           // the pointer position the GUI saw last frame
    double lastPress[kQueuedMouseButtons] = {-1, -1, -1, -1, -1};  // time of the last press handed over
    double delivered = 0;                   // window library's time at the last frame's share
};

// Calls from the window library's callbacks: the pointer's moves, and the
// events, which take the last reported pointer position.
void recordPointer(InputQueue& queue, double x, double y);
void recordInput(InputQueue& queue, InputEvent event);

// Between the backend's new frame (which has set io's buttons and pointer
// from the window's present state) and the GUI's: takes this frame's share,
// sets the pointer, buttons and wheel in io, and returns the keyboard events
// for the GUI binding, in order. `guiTime` is the GUI clock the coming frame
// will have (its time now plus io.DeltaTime); `typing`: a text field has
// the keys (as the last frame left them). With nothing queued the present
// state stands.
std::vector<InputEvent> feedFrameInput(InputQueue& queue, ImGuiIO& io, double guiTime, bool typing = false);

// Between frames: a text field has the keyboard.
bool textFieldHasKeys();

// Puts the queue in front of the key, character, button and wheel callbacks
// (call after the GUI binding's set-up, which installed its own).
void installInputQueue(GLFWwindow* window);

// Each frame after the backend's new frame: this frame's share to the GUI,
// the keyboard events through the binding's own callbacks.
void deliverQueuedInput(GLFWwindow* window);

// Events still wait for a frame (the loop must not rest).
bool inputQueued();
