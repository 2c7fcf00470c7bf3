// The input queue's shares: keys, characters, buttons and the wheel made
// between two frames reach the GUI in their order, a frame's share at a
// time: a quick tap is seen once, a click where it happened, keys typed
// after a click after it; and a held key repeats as it did without the
// queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/input_queue.h"
#include "examples/examples.h"
#include "headless_gui.h"
#include "queued_input.h"

namespace {

constexpr int A = 'A', B = 'B', Ctrl = GLFW_KEY_LEFT_CONTROL, Shift = GLFW_KEY_LEFT_SHIFT, BS = GLFW_KEY_BACKSPACE,
              Esc = GLFW_KEY_ESCAPE;

// "+A" press, "-A" release, "~A" repeat, "'a'" a character.
std::string keyboardText(const std::vector<InputEvent>& events) {
    std::string text;
    for (const InputEvent& e : events) {
        if (!text.empty()) text += " ";
        if (e.kind == InputKind::Character) {
            text += std::string("'") + char(e.character) + "'";
            continue;
        }
        text += e.action == GLFW_PRESS ? '+' : e.action == GLFW_RELEASE ? '-' : '~';
        text += e.key == Ctrl ? std::string("Ctrl") : e.key == Shift ? std::string("Shift") : e.key == BS ? std::string("BS")
                : e.key == Esc ? std::string("Esc") : std::string(1, char(e.key));
    }
    return text;
}

// The frames that take `script`'s events, made within one frame, with the
// pointer then at `now` and button 0 as the events left it; the GUI saw
// the pointer at `shown` before; `typing`: a text field has the keys.
// Each frame as its keyboard
// events, then (with `pointer`) "B" while button 0 is down, "@x,y" where
// the pointer is, "w" and the wheel turn; frames separated by " | ".
std::string frames(const InputScript& script, ImVec2 now, bool pointer = true, ImVec2 shown = {0, 0},
                   bool typing = false) {
    InputQueue queue;
    queue.shownX = shown.x;
    queue.shownY = shown.y;
    queue.pending = script.events;
    ImGuiIO io;
    std::string text;
    const auto frame = [&] {
        io.MousePos = now;
        presentButtons(queue, io.MouseDown);
        io.MouseWheel = 0;
        std::string seen = keyboardText(feedFrameInput(queue, io, 0, typing));
        if (pointer) {
            char place[64];
            std::snprintf(place, sizeof place, "%s@%g,%g", io.MouseDown[0] ? "B" : "", io.MousePos.x, io.MousePos.y);
            if (!seen.empty()) seen += ' ';
            seen += place;
            if (io.MouseWheel != 0) seen += " w" + std::to_string(int(io.MouseWheel));
        }
        if (!text.empty()) text += " | ";
        text += seen;
    };
    // Until the queue is empty, then (with `pointer`) one frame more.
    for (int i = 0; i < 30 && !queue.pending.empty(); ++i) frame();
    if (pointer) frame();
    return text;
}

}  // namespace

TEST(InputQueue, KeysTakeFramesUntilAReleaseFollowsAPressOrAKeyChangesTwice) {
    struct Case {
        InputScript events;
        const char* frames;
    } cases[] = {
        {InputScript().tap(A), "+A | -A"},
        {InputScript().press(Ctrl).tap('Z').release(Ctrl), "+Ctrl +Z | -Z -Ctrl"},
        {InputScript().tap(A).tap(A), "+A | -A | +A | -A"},
        {InputScript().press(A).tap(B), "+A +B | -B"},
        // Ctrl went down a frame before; it goes up only after S was seen with it.
        {InputScript().press('S').release(Ctrl).release('S'), "+S | -Ctrl -S"},
        {InputScript().press(Ctrl).press('S').release(Ctrl).release('S'), "+Ctrl +S | -Ctrl -S"},
        {InputScript().press(A).press(B).release(A).release(B), "+A +B | -A -B"},
        {InputScript().release(A).press(B), "-A +B"},  // A was down already: its release goes at once
        {InputScript().press(A).repeat(A).repeat(A).release(A), "+A ~A ~A | -A"},
        // Characters keep their place among the keys: "a", Backspace, "b".
        {InputScript().type("a").tap(BS).type("b"), "+A 'a' | -A +BS | -BS +B 'b' | -B"},
        {InputScript(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(frames(c.events, {0, 0}, false), c.frames);
}

// A text field reads typed characters, not the keys that typed them: a run
// of typing goes in one frame. The field takes a frame's characters before
// its keys and drops them while Ctrl is down, so another key's press and
// characters never share a frame.
TEST(InputQueue, WhileATextFieldHasTheKeysARunOfTypingGoesInOneFrame) {
    struct Case {
        InputScript events;
        const char* frames;
    } cases[] = {
        {InputScript().type("ab"), "+A 'a' -A +B 'b' -B"},
        {InputScript().press(Shift).type("H").release(Shift).type("i"), "+Shift +H 'H' -H -Shift +I 'i' -I"},
        {InputScript().type("x").tap(BS).type("y"), "+X 'x' -X | +BS | -BS +Y 'y' -Y"},
        // Ctrl+A after typing selects all only after the characters went in.
        {InputScript().type("ab").press(Ctrl).tap(A).release(Ctrl), "+A 'a' -A +B 'b' -B | +Ctrl +A | -A -Ctrl"},
        // A key held while typing: the characters after its press wait.
        {InputScript().press(Esc).type("b").release(Esc), "+Esc | +B 'b' -B -Esc"},
        // A letter pressed in an earlier frame goes up with the typing.
        {InputScript().release(A).type("b"), "-A +B 'b' -B"},
        // Keys that type nothing keep a frame each, as on the canvas.
        {InputScript().tap(Esc).tap(Esc), "+Esc | -Esc | +Esc | -Esc"},
    };
    for (const Case& c : cases) EXPECT_EQ(frames(c.events, {0, 0}, false, {0, 0}, true), c.frames);
}

TEST(InputQueue, ButtonsAndTheWheelKeepTheirOrderWithTheKeys) {
    const ImVec2 P{10, 20}, Q{300, 40};
    struct Case {
        const char* name;
        InputScript events;
        ImVec2 now;
        const char* frames;
        ImVec2 shown = {0, 0};
    } cases[] = {
        {"a click, the pointer gone on: it moves there first, the click is where it happened",
         InputScript().click(P).at(Q), Q, "@10,20 | B@10,20 | @10,20 | @300,40"},
        {"a drag: held at its end before the release", InputScript().at(P).button(true).at(Q).button(false), Q,
         "@10,20 | B@10,20 | B@300,40 | @300,40 | @300,40"},
        {"a double click is two clicks", InputScript().click(P).click(P), P,
         "@10,20 | B@10,20 | @10,20 | B@10,20 | @10,20 | @10,20"},
        {"pressed where the GUI saw the pointer: at once, then the pointer follows",
         InputScript().at(P).button(true).at(Q), Q, "B@10,20 | B@300,40", P},
        {"a release of a press made outside the window changes nothing", InputScript().at(P).button(false), Q,
         "@300,40 | @300,40"},
        {"a click, then typing: the characters come after the click", InputScript().click(P).type("ab"), P,
         "@10,20 | B@10,20 | @10,20 | +A 'a' @10,20 | -A +B 'b' @10,20 | -B @10,20 | @10,20"},
        {"typing, then a click: the click comes after the characters, the pointer already there",
         InputScript().at(P).type("a").click(P), P, "+A 'a' @10,20 | -A @10,20 | B@10,20 | @10,20 | @10,20"},
        {"a Ctrl+click whose Ctrl is let go at once stays a Ctrl+click",
         InputScript().at(P).press(Ctrl).click(P).release(Ctrl), P,
         "+Ctrl @10,20 | B@10,20 | @10,20 | -Ctrl @10,20 | @10,20"},
        {"Esc, then a click: Esc first", InputScript().at(Q).tap(Esc).click(P), P,
         "+Esc @300,40 | -Esc @10,20 | B@10,20 | @10,20 | @10,20"},
        {"wheel turns at one place go together, each place in its own frame",
         InputScript().at(P).wheel(1).wheel(1).at(Q).wheel(-1), Q, "@10,20 w2 | @300,40 w-1 | @300,40"},
        {"a wheel turn after a click elsewhere turns at its own place", InputScript().click(P).at(Q).wheel(1), Q,
         "@10,20 | B@10,20 | @10,20 | @300,40 w1 | @300,40"},
        {"Ctrl held around a wheel turn", InputScript().at(P).press(Ctrl).wheel(1).release(Ctrl), P,
         "+Ctrl @10,20 | @10,20 w1 | -Ctrl @10,20 | @10,20"},
        {"nothing queued: the present state stands", InputScript(), Q, "@300,40"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.events, c.now, true, c.shown), c.frames) << c.name;

    // Nothing queued, and the window library reports the button up without
    // having reported its release: the next frame mends it.
    InputQueue queue;
    ImGuiIO io;
    queue.pending = InputScript().button(true).events;
    for (bool reportedDown : {true, false}) {
        io.MouseDown[0] = reportedDown;
        feedFrameInput(queue, io, 0);
    }
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_FALSE(queue.down[0]);
}

TEST(InputQueue, EventsTakeThePointerAsLastReportedAndButtonsBeyondTheGuisAreDropped) {
    InputQueue queue;
    recordPointer(queue, 5, 6);
    InputEvent press;
    press.kind = InputKind::Button;
    press.down = true;
    recordInput(queue, press);
    recordPointer(queue, 7, 8);
    press.button = kQueuedMouseButtons;
    recordInput(queue, press);
    ASSERT_EQ(queue.pending.size(), 1u);
    EXPECT_EQ(queue.pending[0].x, 5);
    EXPECT_EQ(queue.pending[0].y, 6);
}

// Ctrl+Z tapped between two frames undoes once; read once a frame, the GUI
// saw neither the press nor the release.
TEST(InputQueue, AQuickTapBetweenTwoFramesIsSeenOnce) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    gui.frame();
    for (int i = 0; i < 4; ++i) {
        gui.app.bench.elements[0].x += 5;
        gui.frame();
    }
    ASSERT_EQ(gui.app.historyIndex, 4);

    const InputScript tap = InputScript().press(Ctrl).tap(GLFW_KEY_Z).release(Ctrl);
    // Handed over all at once, as the key state was read before: lost.
    for (const InputEvent& e : tap.events) bindingKey(e);
    for (int i = 0; i < 3; ++i) gui.frame();
    ASSERT_EQ(gui.app.historyIndex, 4);

    InputQueue queue;
    playInOneFrame(gui, queue, tap);
    EXPECT_EQ(gui.app.historyIndex, 3) << "one undo";
    EXPECT_EQ(gui.app.statusMessage, "Undo");

    // Ctrl seen in one frame, then Z down and both up before the next: the
    // frame that sees Z still sees Ctrl.
    playInOneFrame(gui, queue, InputScript().press(Ctrl), 0);
    playInOneFrame(gui, queue, InputScript().press(GLFW_KEY_Z).release(Ctrl).release(GLFW_KEY_Z));
    EXPECT_EQ(gui.app.historyIndex, 2);

    // Two taps of Ctrl+Z in one frame are two undos.
    playInOneFrame(gui, queue, InputScript().press(Ctrl).tap(GLFW_KEY_Z).tap(GLFW_KEY_Z).release(Ctrl));
    EXPECT_EQ(gui.app.historyIndex, 0);
}

// A held key (R rotates the selected element) repeats at the GUI's rate, as
// when the key state is set directly.
TEST(InputQueue, AHeldKeyRepeatsAsBefore) {
    auto rotationsWhileHeld = [](bool throughQueue) {
        HeadlessGui gui;
        adoptBench(gui.app, buildExample(0));
        gui.frame();
        Element& lens = gui.app.bench.elements[1];
        gui.app.selectedId = lens.id;
        InputQueue queue;
        if (throughQueue) queue.pending = InputScript().press(GLFW_KEY_R).events;
        else ImGui::GetIO().KeysDown[GLFW_KEY_R] = true;
        int rotations = 0;
        for (int i = 0; i < 90; ++i) {
            if (throughQueue && i % 3 == 0 && i > 0) queue.pending.push_back(InputScript().repeat(GLFW_KEY_R).events[0]);
            const double before = lens.angle;
            queuedFrame(gui, queue, {0, 0});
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
TEST(InputQueue, TypedCharactersKeepTheirOrderWithTheKeys) {
    HeadlessGui gui;
    gui.mapKeys();
    adoptBench(gui.app, buildExample(0));
    gui.app.fallbackDialog = 2;  // the save dialog's path field takes the keys
    for (int i = 0; i < 3; ++i) gui.frame();
    InputQueue queue;
    playInOneFrame(gui, queue, InputScript().type("x").tap(BS).type("y"));
    EXPECT_STREQ(gui.app.pathBuffer, "y");
}

// A long file name typed within one slow frame arrives whole and in order
// in a few frames, not in a frame per key.
TEST(InputQueue, ALongNameTypedInOneSlowFrameTakesAFewFrames) {
    HeadlessGui gui;
    gui.mapKeys();
    adoptBench(gui.app, buildExample(0));
    gui.app.fallbackDialog = 2;
    for (int i = 0; i < 3; ++i) gui.frame();
    InputScript script;
    script.tap(GLFW_KEY_END);
    for (int i = 0; i < 10; ++i) script.tap(BS);  // "layout.gwl" cleared
    std::string name;
    for (int i = 0; i < 250; ++i) {
        const char c = i % 25 == 0 ? char('A' + i % 26) : i % 7 == 0 ? char('0' + i % 10) : char('a' + i % 26);
        name += c;
        if (c >= 'A' && c <= 'Z') script.press(Shift).type(std::string(1, c)).release(Shift);
        else script.type(std::string(1, c));
    }
    InputQueue queue;
    queue.pending = script.events;
    int frames = 0;
    for (; frames < 2000 && !queue.pending.empty(); ++frames) queuedFrame(gui, queue, {0, 0});
    gui.frame();
    EXPECT_EQ(gui.app.pathBuffer, name);
    EXPECT_LE(frames, 60) << "the 250 characters and 11 keys took a frame per key";
}

// A header clicked within one slow frame, the pointer gone to the next
// header before the following frame. Read once a frame, the release lands
// on the other header and neither opens.
TEST(InputQueue, AClickWithinOneSlowFrameOpensTheHeaderUnderIt) {
    HeadlessGui gui;
    InputQueue queue;
    bool open[2] = {};
    ImVec2 header[2];
    const auto frame = [&](ImVec2 pointer) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        presentButtons(queue, io.MouseDown);
        feedFrameInput(queue, io, ImGui::GetTime() + io.DeltaTime);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("headers", nullptr, ImGuiWindowFlags_NoSavedSettings);
        for (int i = 0; i < 2; ++i) {
            header[i] = ImVec2(ImGui::GetCursorScreenPos().x + 80, ImGui::GetCursorScreenPos().y + 5);
            open[i] = ImGui::CollapsingHeader(i == 0 ? "First" : "Second");
        }
        ImGui::End();
        ImGui::Render();
    };
    frame(ImVec2(0, 0));
    frame(ImVec2(0, 0));
    // Both clicks happen while one frame is drawn; then the frames catch up.
    queue.pending = InputScript().click(header[0]).click(header[1]).events;
    for (int i = 0; i < 8; ++i) frame(header[1]);
    EXPECT_TRUE(open[0]);
    EXPECT_TRUE(open[1]);
}
