#include "app/input_queue.h"

#include <algorithm>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

// One window, one queue: the window library's callbacks carry no state of
// their own.
InputQueue gQueue;
GLFWkeyfun gKeyBinding = nullptr;
GLFWcharfun gCharBinding = nullptr;
GLFWcursorposfun gCursorPosBinding = nullptr;

bool isPointerEvent(const InputEvent& e) { return e.kind == InputKind::Button || e.kind == InputKind::Wheel; }

bool at(const InputEvent& e, float x, float y) { return float(e.x) == x && float(e.y) == y; }

bool isShift(int key) { return key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT; }

// A key press the window library followed at once by the character it types.
bool typesCharacter(const std::vector<InputEvent>& pending, size_t i) {
    return pending[i].action == GLFW_PRESS && i + 1 < pending.size() && pending[i + 1].kind == InputKind::Character;
}

// The keyboard events from the front up to the first release after a
// press, or the next change of a key that changed in this share already.
// While a text field has the keys, the keys that type characters (and
// Shift) change nothing the field reads, so they hold nothing back and a
// run of typing goes in one frame; but the field takes a frame's
// characters before its keys, and none while Ctrl is down, so characters
// and the presses of other keys never follow each other in one share.
size_t keyboardShare(const std::vector<InputEvent>& pending, bool typing) {
    std::vector<int> changed;  // keys pressed or released in this share
    std::vector<int> typed;    // keys pressed in this share that typed a character
    bool pressed = false, characters = false;
    size_t n = 0;
    for (; n < pending.size(); ++n) {
        const InputEvent& e = pending[n];
        if (isPointerEvent(e)) break;
        if (e.kind == InputKind::Character) {
            if (typing && pressed) break;
            characters = true;
            continue;
        }
        if (e.action == GLFW_REPEAT) continue;
        if (typing) {
            if (isShift(e.key)) continue;
            if (typesCharacter(pending, n)) {
                if (pressed) break;
                typed.push_back(e.key);
                continue;
            }
            const auto t = std::find(typed.begin(), typed.end(), e.key);
            if (e.action == GLFW_RELEASE && t != typed.end()) {
                typed.erase(t);
                continue;
            }
            if (e.action == GLFW_PRESS && characters) break;
        }
        // A release after a press waits: a chord's modifier goes up only
        // after the frame that saw the chord's key go down with it.
        if (e.action == GLFW_RELEASE && pressed) break;
        if (std::find(changed.begin(), changed.end(), e.key) != changed.end()) break;
        changed.push_back(e.key);
        pressed = pressed || e.action == GLFW_PRESS;
    }
    return n;
}

// How many events from the front this frame takes (see the header).
size_t frameShare(const InputQueue& queue, bool typing) {
    const std::vector<InputEvent>& pending = queue.pending;
    if (pending.empty()) return 0;
    const InputEvent& first = pending.front();
    if (first.kind == InputKind::Button) return at(first, queue.shownX, queue.shownY) ? 1 : 0;
    if (first.kind == InputKind::Key || first.kind == InputKind::Character) return keyboardShare(pending, typing);
    size_t n = 0;
    while (n < pending.size() && pending[n].kind == InputKind::Wheel && at(pending[n], float(first.x), float(first.y)))
        ++n;
    return n;
}

// A button change the GUI was told of already (the release of a press
// begun outside the window) changes nothing.
void dropUnchangingButtons(InputQueue& queue) {
    std::vector<InputEvent>& pending = queue.pending;
    size_t n = 0;
    while (n < pending.size() && pending[n].kind == InputKind::Button && queue.down[pending[n].button] == pending[n].down)
        ++n;
    pending.erase(pending.begin(), pending.begin() + long(n));
}

void queueEvent(GLFWwindow* window, InputEvent e) {
    if (!gQueue.pointerKnown) {
        // No motion seen yet: the pointer has stayed where the window found it.
        double x = 0, y = 0;
        glfwGetCursorPos(window, &x, &y);
        recordPointer(gQueue, x, y);
    }
    e.time = glfwGetTime();
    e.since = std::min(gQueue.delivered, e.time);
    recordInput(gQueue, e);
}

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    InputEvent e;
    e.key = key;
    e.scancode = scancode;
    e.action = action;
    e.mods = mods;
    queueEvent(window, e);
}

void onCharacter(GLFWwindow* window, unsigned int character) {
    if (character == 0) return;
    InputEvent e;
    e.kind = InputKind::Character;
    e.character = character;
    queueEvent(window, e);
}

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    if (button < 0 || button >= kQueuedMouseButtons || (action != GLFW_PRESS && action != GLFW_RELEASE)) return;
    InputEvent e;
    e.kind = InputKind::Button;
    e.button = button;
    e.down = action == GLFW_PRESS;
    e.mods = mods;
    queueEvent(window, e);
}

void onScroll(GLFWwindow* window, double x, double y) {
    InputEvent e;
    e.kind = InputKind::Wheel;
    e.wheelX = x;
    e.wheelY = y;
    queueEvent(window, e);
}

void onCursorPos(GLFWwindow* window, double x, double y) {
    if (gCursorPosBinding) gCursorPosBinding(window, x, y);
    recordPointer(gQueue, x, y);
}

}  // namespace

void recordPointer(InputQueue& queue, double x, double y) {
    queue.pointerX = x;
    queue.pointerY = y;
    queue.pointerKnown = true;
}

void recordInput(InputQueue& queue, InputEvent event) {
    if (event.kind == InputKind::Button && (event.button < 0 || event.button >= kQueuedMouseButtons)) return;
    event.x = queue.pointerX;
    event.y = queue.pointerY;
    queue.pending.push_back(event);
}

std::vector<InputEvent> feedFrameInput(InputQueue& queue, ImGuiIO& io, double guiTime, bool typing) {
    dropUnchangingButtons(queue);
    const size_t n = frameShare(queue, typing);
    const bool queued = !queue.pending.empty();
    std::vector<InputEvent> keyboard;
    const InputEvent* place = nullptr;  // where the GUI is to see the pointer
    for (size_t i = 0; i < n; ++i) {
        const InputEvent& e = queue.pending[i];
        if (e.kind == InputKind::Button) {
            queue.down[e.button] = e.down;
            if (e.down) {
                // The GUI tells a double-click by its own clock, which a
                // replay stretches: the previous click is put back as far
                // as the presses surely were apart.
                if (queue.lastPress[e.button] >= 0)
                    io.MouseClickedTime[e.button] = guiTime - std::max(0.0, e.since - queue.lastPress[e.button]);
                queue.lastPress[e.button] = e.time;
            }
        } else if (e.kind == InputKind::Wheel) {
            io.MouseWheelH += float(e.wheelX);
            io.MouseWheel += float(e.wheelY);
        } else {
            keyboard.push_back(e);
        }
        if (isPointerEvent(e)) place = &e;
    }
    if (!place && n < queue.pending.size()) place = &queue.pending[n];
    if (place) io.MousePos = ImVec2(float(place->x), float(place->y));
    if (queued) {
        for (int b = 0; b < kQueuedMouseButtons; ++b) io.MouseDown[b] = queue.down[b];
    } else {
        // The present state, which also mends a change the window library never reported.
        for (int b = 0; b < kQueuedMouseButtons; ++b) queue.down[b] = io.MouseDown[b];
    }
    queue.pending.erase(queue.pending.begin(), queue.pending.begin() + long(n));
    queue.shownX = io.MousePos.x;
    queue.shownY = io.MousePos.y;
    return keyboard;
}

void installInputQueue(GLFWwindow* window) {
    gQueue = InputQueue{};
    gKeyBinding = glfwSetKeyCallback(window, onKey);
    gCharBinding = glfwSetCharCallback(window, onCharacter);
    gCursorPosBinding = glfwSetCursorPosCallback(window, onCursorPos);
    // The binding's button and wheel callbacks only note the change for its
    // next frame; the queue sets io's buttons and wheel itself.
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
}

void deliverQueuedInput(GLFWwindow* window) {
    gQueue.delivered = glfwGetTime();
    ImGuiIO& io = ImGui::GetIO();
    for (const InputEvent& e : feedFrameInput(gQueue, io, ImGui::GetTime() + io.DeltaTime, textFieldHasKeys())) {
        if (e.kind == InputKind::Character) {
            if (gCharBinding) gCharBinding(window, e.character);
        } else if (gKeyBinding) {
            gKeyBinding(window, e.key, e.scancode, e.action, e.mods);
        }
    }
}

bool textFieldHasKeys() {
    const ImGuiContext& g = *GImGui;
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

bool inputQueued() { return !gQueue.pending.empty(); }
