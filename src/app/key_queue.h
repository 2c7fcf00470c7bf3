// Key events held until a frame has seen them. The GUI library reads the
// key state once per frame, so a key pressed and released between two
// frames (a quick tap on a slow frame, a remote desktop) would never be
// seen. The window library's key events are queued instead and handed to
// the GUI binding before each frame: every event up to the first release
// after a press, or up to the next change of a key that already changed in
// this frame. So each press stays down for at least one frame, together
// with the keys held before it (Ctrl of Ctrl+S), and each release up for one. Typed characters go
// through the same queue, so that they keep their order with the keys
// (a Backspace between two letters deletes the first).
#pragma once

#include <vector>

struct GLFWwindow;

struct KeyEvent {
    int key = 0;
    int scancode = 0;
    int action = 0;  // GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
    int mods = 0;
    unsigned int character = 0;  // not 0: a typed character, no key event
};

struct KeyQueue {
    std::vector<KeyEvent> pending;  // oldest first
};

// Takes the events for the next frame from the front of the queue; the
// rest waits. Repeats and characters change no key state and never hold
// events back.
std::vector<KeyEvent> takeFrameKeyEvents(KeyQueue& queue);

// Puts the queue in front of the key and character callbacks that the GUI
// binding installed (call after the binding's set-up); the binding gets
// every event, in order, one frame's share at a time.
void installKeyQueue(GLFWwindow* window);

// Before each frame: hands this frame's share of the queued events to the
// binding.
void deliverQueuedKeys(GLFWwindow* window);

// Events still wait for a frame (the loop must not rest).
bool keysQueued();
