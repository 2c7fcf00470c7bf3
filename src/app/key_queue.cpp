#include "app/key_queue.h"

#include <algorithm>

#include <GLFW/glfw3.h>

namespace {

// One window, one queue: the window library's callbacks carry no state of
// their own.
KeyQueue gQueue;
GLFWkeyfun gKeyBinding = nullptr;
GLFWcharfun gCharBinding = nullptr;

void queueKey(GLFWwindow*, int key, int scancode, int action, int mods) {
    gQueue.pending.push_back(KeyEvent{key, scancode, action, mods, 0});
}

void queueCharacter(GLFWwindow*, unsigned int character) {
    if (character != 0) gQueue.pending.push_back(KeyEvent{0, 0, 0, 0, character});
}

}  // namespace

std::vector<KeyEvent> takeFrameKeyEvents(KeyQueue& queue) {
    std::vector<int> changed;  // keys pressed or released in this frame's share
    bool pressed = false;
    size_t n = 0;
    for (; n < queue.pending.size(); ++n) {
        const KeyEvent& e = queue.pending[n];
        if (e.character != 0 || e.action == GLFW_REPEAT) continue;
        // A release after a press waits: a chord's modifier goes up only
        // after the frame that saw the chord's key go down with it.
        if (e.action == GLFW_RELEASE && pressed) break;
        if (std::find(changed.begin(), changed.end(), e.key) != changed.end()) break;
        changed.push_back(e.key);
        pressed = pressed || e.action == GLFW_PRESS;
    }
    std::vector<KeyEvent> frame(queue.pending.begin(), queue.pending.begin() + static_cast<long>(n));
    queue.pending.erase(queue.pending.begin(), queue.pending.begin() + static_cast<long>(n));
    return frame;
}

void installKeyQueue(GLFWwindow* window) {
    gQueue = KeyQueue{};
    gKeyBinding = glfwSetKeyCallback(window, queueKey);
    gCharBinding = glfwSetCharCallback(window, queueCharacter);
}

void deliverQueuedKeys(GLFWwindow* window) {
    for (const KeyEvent& e : takeFrameKeyEvents(gQueue)) {
        if (e.character != 0) {
            if (gCharBinding) gCharBinding(window, e.character);
        } else if (gKeyBinding) {
            gKeyBinding(window, e.key, e.scancode, e.action, e.mods);
        }
    }
}

bool keysQueued() { return !gQueue.pending.empty(); }
