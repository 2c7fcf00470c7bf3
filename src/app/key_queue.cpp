#include "app/key_queue.h"

#include <algorithm>

#include <GLFW/glfw3.h>

namespace {

// One window, one queue: the window library's callbacks carry no state of
// their own.
KeyQueue gQueue;
GLFWkeyfun gBinding = nullptr;

void queueKey(GLFWwindow*, int key, int scancode, int action, int mods) {
    gQueue.pending.push_back(KeyEvent{key, scancode, action, mods});
}

}  // namespace

std::vector<KeyEvent> takeFrameKeyEvents(KeyQueue& queue) {
    std::vector<int> changed;  // keys pressed or released in this frame's share
    size_t n = 0;
    for (; n < queue.pending.size(); ++n) {
        const KeyEvent& e = queue.pending[n];
        if (e.action == GLFW_REPEAT) continue;
        if (std::find(changed.begin(), changed.end(), e.key) != changed.end()) break;
        changed.push_back(e.key);
    }
    std::vector<KeyEvent> frame(queue.pending.begin(), queue.pending.begin() + static_cast<long>(n));
    queue.pending.erase(queue.pending.begin(), queue.pending.begin() + static_cast<long>(n));
    return frame;
}

void installKeyQueue(GLFWwindow* window) {
    gQueue = KeyQueue{};
    gBinding = glfwSetKeyCallback(window, queueKey);
}

void deliverQueuedKeys(GLFWwindow* window) {
    for (const KeyEvent& e : takeFrameKeyEvents(gQueue))
        if (gBinding) gBinding(window, e.key, e.scancode, e.action, e.mods);
}

bool keysQueued() { return !gQueue.pending.empty(); }
