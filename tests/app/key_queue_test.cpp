// Quick key taps between two frames: the queue hands the events to the GUI
// one frame's share at a time, so a press and release within one frame is
// seen once, and a held key repeats as it did without the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/key_queue.h"
#include "examples/examples.h"
#include "headless_gui.h"

namespace {

KeyEvent press(int key) { return {key, 0, GLFW_PRESS, 0}; }
KeyEvent release(int key) { return {key, 0, GLFW_RELEASE, 0}; }
KeyEvent repeat(int key) { return {key, 0, GLFW_REPEAT, 0}; }
KeyEvent typed(char c) { return {0, 0, 0, 0, static_cast<unsigned char>(c)}; }

// "+A" press, "-A" release, "~A" repeat; frames separated by " | ".
std::string describe(const std::vector<std::vector<KeyEvent>>& frames) {
    std::string text;
    for (const auto& frame : frames) {
        if (!text.empty()) text += " | ";
        for (size_t i = 0; i < frame.size(); ++i) {
            if (i) text += " ";
            const KeyEvent& e = frame[i];
            if (e.character != 0) {
                text += '\'';
                text += char(e.character);
                text += '\'';
                continue;
            }
            text += e.action == GLFW_PRESS ? '+' : e.action == GLFW_RELEASE ? '-' : '~';
            text += e.key == GLFW_KEY_LEFT_CONTROL ? std::string("Ctrl")
                    : e.key == GLFW_KEY_BACKSPACE  ? std::string("BS")
                                                   : std::string(1, char(e.key));
        }
    }
    return text;
}

std::string shares(std::vector<KeyEvent> events) {
    KeyQueue queue{std::move(events)};
    std::vector<std::vector<KeyEvent>> frames;
    while (!queue.pending.empty()) frames.push_back(takeFrameKeyEvents(queue));
    return describe(frames);
}

// What the GUI binding does with an event: a typed character, or the key
// state and the modifier flags from it.
void binding(const KeyEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    if (e.character != 0) {
        io.AddInputCharacter(e.character);
        return;
    }
    if (e.action == GLFW_PRESS) io.KeysDown[e.key] = true;
    if (e.action == GLFW_RELEASE) io.KeysDown[e.key] = false;
    io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL];
    io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT];
}

// A frame after handing the GUI this frame's share of the queue.
void frameFromQueue(HeadlessGui& gui, KeyQueue& queue) {
    for (const KeyEvent& e : takeFrameKeyEvents(queue)) binding(e);
    gui.frame();
}

}  // namespace

TEST(KeyQueue, EachFrameTakesEventsUntilAReleaseFollowsAPressOrAKeyChangesTwice) {
    const int A = 'A', B = 'B', C = GLFW_KEY_LEFT_CONTROL, BS = GLFW_KEY_BACKSPACE;
    struct Case {
        std::vector<KeyEvent> events;
        const char* frames;
    } cases[] = {
        {{press(A), release(A)}, "+A | -A"},
        {{press(C), press('Z'), release('Z'), release(C)}, "+Ctrl +Z | -Z -Ctrl"},
        {{press(A), release(A), press(A), release(A)}, "+A | -A | +A | -A"},
        {{press(A), press(B), release(B)}, "+A +B | -B"},
        // Ctrl went down a frame before; it goes up only after S was seen with it.
        {{press('S'), release(C), release('S')}, "+S | -Ctrl -S"},
        {{press(C), press('S'), release(C), release('S')}, "+Ctrl +S | -Ctrl -S"},
        {{press(A), press(B), release(A), release(B)}, "+A +B | -A -B"},
        {{release(A), press(B)}, "-A +B"},  // A was down already: its release goes at once
        {{press(A), repeat(A), repeat(A), release(A)}, "+A ~A ~A | -A"},
        // Characters keep their place among the keys: "a", Backspace, "b".
        {{press(A), typed('a'), release(A), press(BS), release(BS), press(B), typed('b'), release(B)},
         "+A 'a' | -A +BS | -BS +B 'b' | -B"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shares(c.events), c.frames);
}

// Ctrl+Z tapped between two frames undoes once; before the queue the GUI
// saw neither the press nor the release.
TEST(KeyQueue, AQuickTapBetweenTwoFramesIsSeenOnce) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    gui.frame();
    for (double dx : {5.0, 5.0, 5.0, 5.0}) {
        gui.app.bench.elements[0].x += dx;
        gui.frame();
    }
    ASSERT_EQ(gui.app.historyIndex, 4);

    const std::vector<KeyEvent> tap = {press(GLFW_KEY_LEFT_CONTROL), press(GLFW_KEY_Z), release(GLFW_KEY_Z),
                                       release(GLFW_KEY_LEFT_CONTROL)};
    // Handed over all at once, as the key state was read before: lost.
    for (const KeyEvent& e : tap) binding(e);
    for (int i = 0; i < 3; ++i) gui.frame();
    ASSERT_EQ(gui.app.historyIndex, 4);

    KeyQueue queue{tap};
    for (int i = 0; i < 5; ++i) frameFromQueue(gui, queue);
    EXPECT_EQ(gui.app.historyIndex, 3) << "one undo";
    EXPECT_EQ(gui.app.statusMessage, "Undo");

    // Ctrl seen in one frame, then Z down and both up before the next: the
    // frame that sees Z still sees Ctrl.
    queue.pending = {press(GLFW_KEY_LEFT_CONTROL)};
    frameFromQueue(gui, queue);
    queue.pending = {press(GLFW_KEY_Z), release(GLFW_KEY_LEFT_CONTROL), release(GLFW_KEY_Z)};
    for (int i = 0; i < 4; ++i) frameFromQueue(gui, queue);
    EXPECT_EQ(gui.app.historyIndex, 2);

    // Two taps of Ctrl+Z in one frame are two undos.
    queue.pending = {press(GLFW_KEY_LEFT_CONTROL), press(GLFW_KEY_Z), release(GLFW_KEY_Z), press(GLFW_KEY_Z),
                     release(GLFW_KEY_Z), release(GLFW_KEY_LEFT_CONTROL)};
    for (int i = 0; i < 6; ++i) frameFromQueue(gui, queue);
    EXPECT_EQ(gui.app.historyIndex, 0);
}

// A held key (R rotates the selected element) repeats at the GUI's rate, as
// when the key state is set directly.
TEST(KeyQueue, AHeldKeyRepeatsAsBefore) {
    auto rotationsWhileHeld = [](bool throughQueue) {
        HeadlessGui gui;
        adoptBench(gui.app, buildExample(0));
        gui.frame();
        Element& lens = gui.app.bench.elements[1];
        gui.app.selectedId = lens.id;
        KeyQueue queue;
        if (throughQueue) queue.pending = {press(GLFW_KEY_R)};
        else ImGui::GetIO().KeysDown[GLFW_KEY_R] = true;
        int rotations = 0;
        for (int i = 0; i < 90; ++i) {
            if (throughQueue && i % 3 == 0 && i > 0) queue.pending.push_back(repeat(GLFW_KEY_R));
            const double before = lens.angle;
            frameFromQueue(gui, queue);
            if (lens.angle != before) rotations++;
        }
        return rotations;
    };
    const int direct = rotationsWhileHeld(false);
    EXPECT_GT(direct, 10) << "the key repeats while held";
    EXPECT_EQ(rotationsWhileHeld(true), direct);
}

// Typing "x", Backspace, "y" between two frames into a text field leaves
// "y": the characters wait with the keys and keep their order.
TEST(KeyQueue, TypedCharactersKeepTheirOrderWithTheKeys) {
    HeadlessGui gui;
    ImGui::GetIO().KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
    adoptBench(gui.app, buildExample(0));
    gui.app.fallbackDialog = 2;  // the save dialog's path field takes the keys
    for (int i = 0; i < 3; ++i) gui.frame();
    KeyQueue queue{{press('X'), typed('x'), release('X'), press(GLFW_KEY_BACKSPACE), release(GLFW_KEY_BACKSPACE),
                    press('Y'), typed('y'), release('Y')}};
    for (int i = 0; i < 6; ++i) frameFromQueue(gui, queue);
    EXPECT_STREQ(gui.app.pathBuffer, "y");
}
