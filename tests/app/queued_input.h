// Input made by a user between two frames, as the window library reports
// it, and headless frames that take it from the input queue as the
// program's loop does: the window's present state first (as the GUI
// backend reads it), then the queue's share, its keyboard events through a
// stand-in for the GUI binding's callbacks.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/input_queue.h"
#include "headless_gui.h"

// Events in the order a user makes them; each takes the pointer position
// and the time as they are then (10 ms apart unless told), or after
// `reportedAfter` the time of the poll that reports it.
struct InputScript {
    std::vector<InputEvent> events;
    ImVec2 pointer{0, 0};
    double time = 0;
    double since = -1;  // not negative: the events come in a poll at `time` after a delivery at `since`

    InputScript& at(ImVec2 p) {
        pointer = p;
        return *this;
    }
    InputScript& after(double seconds) {
        time += seconds;
        return *this;
    }
    // The events from here on reported by a poll `wait` seconds on, made
    // within the `frame` seconds before it, as on a slow display.
    InputScript& reportedAfter(double wait, double frame) {
        time += wait;
        since = time - frame;
        return *this;
    }
    InputScript& add(InputEvent e) {
        e.x = pointer.x;
        e.y = pointer.y;
        e.time = time;
        e.since = since >= 0 ? since : time;
        if (since < 0) time += 0.01;
        events.push_back(e);
        return *this;
    }
    InputScript& key(int key, int action) {
        InputEvent e;
        e.key = key;
        e.action = action;
        return add(e);
    }
    InputScript& press(int k) { return key(k, GLFW_PRESS); }
    InputScript& release(int k) { return key(k, GLFW_RELEASE); }
    InputScript& repeat(int k) { return key(k, GLFW_REPEAT); }
    InputScript& tap(int k) { return press(k).release(k); }
    InputScript& typed(char c) {
        InputEvent e;
        e.kind = InputKind::Character;
        e.character = static_cast<unsigned char>(c);
        return add(e);
    }
    // Letters and digits, each key pressed, its character, the key released.
    InputScript& type(const std::string& text) {
        for (char c : text) {
            const int k = std::toupper(static_cast<unsigned char>(c));
            press(k).typed(c).release(k);
        }
        return *this;
    }
    InputScript& button(bool down, int b = 0) {
        InputEvent e;
        e.kind = InputKind::Button;
        e.button = b;
        e.down = down;
        return add(e);
    }
    InputScript& click(ImVec2 p, int b = 0) { return at(p).button(true, b).button(false, b); }
    InputScript& wheel(double steps) {
        InputEvent e;
        e.kind = InputKind::Wheel;
        e.wheelY = steps;
        return add(e);
    }
};

// What the GUI binding does with a keyboard event: a typed character, or
// the key state and the modifier flags from it.
inline void bindingKey(const InputEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    if (e.kind == InputKind::Character) {
        io.AddInputCharacter(e.character);
        return;
    }
    if (e.action == GLFW_PRESS) io.KeysDown[e.key] = true;
    if (e.action == GLFW_RELEASE) io.KeysDown[e.key] = false;
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT];
}

// The buttons as the window library reports them now: as the last queued
// change of each left them.
inline void presentButtons(const InputQueue& queue, bool* down) {
    for (int b = 0; b < kQueuedMouseButtons; ++b) down[b] = queue.down[b];
    for (const InputEvent& e : queue.pending)
        if (e.kind == InputKind::Button) down[e.button] = e.down;
}

// One frame of `gui` after its share of the queue; the pointer is at
// `pointer` now.
inline void queuedFrame(HeadlessGui& gui, InputQueue& queue, ImVec2 pointer) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    presentButtons(queue, io.MouseDown);
    for (const InputEvent& e : feedFrameInput(queue, io, ImGui::GetTime() + io.DeltaTime, textFieldHasKeys()))
        bindingKey(e);
    gui.frame();
}

// All of `script` made within one frame, then frames until the queue is
// empty and `extra` more; the pointer stays where the script left it.
inline void playInOneFrame(HeadlessGui& gui, InputQueue& queue, const InputScript& script, int extra = 3) {
    queue.pending.insert(queue.pending.end(), script.events.begin(), script.events.end());
    for (int i = 0; i < 100 && !queue.pending.empty(); ++i) queuedFrame(gui, queue, script.pointer);
    for (int i = 0; i < extra; ++i) queuedFrame(gui, queue, script.pointer);
}
