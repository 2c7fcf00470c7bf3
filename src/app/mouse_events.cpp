#include "app/mouse_events.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace {

// GLFW callbacks carry no user data but the window's own pointer, which is
// left to the program; one window, one queue.
MouseEventQueue* installedQueue = nullptr;
GLFWcursorposfun previousCursorPos = nullptr;
GLFWmousebuttonfun previousMouseButton = nullptr;

void onCursorPos(GLFWwindow* window, double x, double y) {
    if (previousCursorPos) previousCursorPos(window, x, y);
    if (installedQueue) recordPointer(*installedQueue, x, y);
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    if (previousMouseButton) previousMouseButton(window, button, action, mods);
    if (!installedQueue) return;
    if (!installedQueue->pointerKnown) {
        // No motion seen yet: the pointer has stayed where the window found it.
        double x = 0, y = 0;
        glfwGetCursorPos(window, &x, &y);
        recordPointer(*installedQueue, x, y);
    }
    if (action == GLFW_PRESS || action == GLFW_RELEASE)
        recordMouseButton(*installedQueue, button, action == GLFW_PRESS, mods);
}

void showModifiers(ImGuiIO& io, int mods) {
    io.KeyCtrl = (mods & GLFW_MOD_CONTROL) != 0;
    io.KeyShift = (mods & GLFW_MOD_SHIFT) != 0;
    io.KeyAlt = (mods & GLFW_MOD_ALT) != 0;
    io.KeySuper = (mods & GLFW_MOD_SUPER) != 0;
}

// The modifiers as the GUI binding sets them from the keys it was given.
int modifiersOfKeys(const ImGuiIO& io) {
    int mods = 0;
    if (io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL]) mods |= GLFW_MOD_CONTROL;
    if (io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT]) mods |= GLFW_MOD_SHIFT;
    if (io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT]) mods |= GLFW_MOD_ALT;
    if (io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER]) mods |= GLFW_MOD_SUPER;
    return mods;
}

}  // namespace

void recordPointer(MouseEventQueue& queue, double x, double y) {
    queue.pointerX = x;
    queue.pointerY = y;
    queue.pointerKnown = true;
}

void recordMouseButton(MouseEventQueue& queue, int button, bool down, int mods) {
    if (button < 0 || button >= kQueuedMouseButtons) return;
    queue.pending.push_back({button, down, queue.pointerX, queue.pointerY, mods});
}

void feedMouseEvents(MouseEventQueue& queue, ImGuiIO& io) {
    std::vector<MouseButtonChange>& pending = queue.pending;
    // A release of a press begun outside the window changes nothing.
    size_t unchanged = 0;
    while (unchanged < pending.size() && queue.down[pending[unchanged].button] == pending[unchanged].down) ++unchanged;
    pending.erase(pending.begin(), pending.begin() + long(unchanged));

    if (pending.empty()) {
        // The present state, which also mends a change the window library never reported.
        for (int b = 0; b < kQueuedMouseButtons; ++b) queue.down[b] = io.MouseDown[b];
        if (queue.modsShown) showModifiers(io, modifiersOfKeys(io));
        queue.modsShown = false;
    } else {
        const MouseButtonChange c = pending.front();
        const ImVec2 at(float(c.x), float(c.y));
        if (at.x == queue.shownX && at.y == queue.shownY) {
            queue.down[c.button] = c.down;
            pending.erase(pending.begin());
        }
        io.MousePos = at;
        for (int b = 0; b < kQueuedMouseButtons; ++b) io.MouseDown[b] = queue.down[b];
        showModifiers(io, c.mods);
        queue.modsShown = true;
    }
    queue.shownX = io.MousePos.x;
    queue.shownY = io.MousePos.y;
}

bool mouseEventsPending(const MouseEventQueue& queue) { return !queue.pending.empty(); }

void installMouseEventQueue(GLFWwindow* window, MouseEventQueue& queue) {
    installedQueue = &queue;
    previousCursorPos = glfwSetCursorPosCallback(window, onCursorPos);
    previousMouseButton = glfwSetMouseButtonCallback(window, onMouseButton);
}
