// Mouse button changes queued between frames reach the GUI one a frame, each
// where the pointer was at that change and with the modifiers held then: a
// click inside one slow frame is not lost when the pointer moves on before
// the next, nor a Ctrl+click when Ctrl is let go.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "app/mouse_events.h"
#include "headless_gui.h"

namespace {

// What the window shows at a frame's start (the backend's reading), and
// what happened since the frame before, in order.
struct Input {
    std::vector<MouseButtonChange> changes;  // position: where the pointer was
    ImVec2 pointer;                          // where it is now
    bool held = false;                       // button 0 as the window reports it now
    bool ctrlKey = false;                    // Ctrl as the key binding last set it
};

struct Seen {
    bool down;
    float x, y;
    bool ctrl = false;
};

std::vector<Seen> feedFrames(const std::vector<Input>& frames) {
    MouseEventQueue queue;
    ImGuiIO io;
    std::vector<Seen> seen;
    for (const Input& f : frames) {
        for (const MouseButtonChange& c : f.changes) {
            recordPointer(queue, c.x, c.y);
            recordMouseButton(queue, c.button, c.down, c.mods);
        }
        io.MousePos = f.pointer;
        io.MouseDown[0] = f.held;
        io.KeysDown[GLFW_KEY_LEFT_CONTROL] = io.KeyCtrl = f.ctrlKey;
        feedMouseEvents(queue, io);
        seen.push_back({io.MouseDown[0], io.MousePos.x, io.MousePos.y, io.KeyCtrl});
    }
    return seen;
}

TEST(MouseEvents, EachChangeReachesItsOwnFrameAtItsOwnPosition) {
    const MouseButtonChange pressP{0, true, 10, 20}, releaseP{0, false, 10, 20}, releaseQ{0, false, 300, 40};
    const MouseButtonChange ctrlPressP{0, true, 10, 20, GLFW_MOD_CONTROL};
    const MouseButtonChange ctrlReleaseP{0, false, 10, 20, GLFW_MOD_CONTROL};
    struct Case {
        std::string name;
        std::vector<Input> frames;
        std::vector<Seen> expected;
    };
    const Input idleAtP{{}, {10, 20}, false}, idleAtQ{{}, {300, 40}, false};
    const std::vector<Case> cases = {
        {"a click, then the pointer moves on within the same frame",
         {{{pressP, releaseP}, {300, 40}, false}, idleAtQ, idleAtQ, {{}, {310, 40}, false}},
         {{false, 10, 20}, {true, 10, 20}, {false, 10, 20}, {false, 310, 40}}},
        {"a drag within one frame: held at its end before the release",
         {{{pressP, releaseQ}, {300, 40}, false}, idleAtQ, idleAtQ, idleAtQ},
         {{false, 10, 20}, {true, 10, 20}, {true, 300, 40}, {false, 300, 40}}},
        {"a double click within one frame is two clicks",
         {idleAtP, {{pressP, releaseP, pressP, releaseP}, {10, 20}, false}, idleAtP, idleAtP, idleAtP, idleAtP},
         {{false, 10, 20}, {true, 10, 20}, {false, 10, 20}, {true, 10, 20}, {false, 10, 20}, {false, 10, 20}}},
        {"held down where the GUI saw the pointer: at once, then the pointer follows",
         {idleAtP, {{pressP}, {50, 60}, true}, {{}, {70, 60}, true}},
         {{false, 10, 20}, {true, 10, 20}, {true, 70, 60}}},
        {"a release of a press made outside the window changes nothing",
         {{{releaseP}, {50, 60}, false}},
         {{false, 50, 60}}},
        {"a Ctrl+click whose Ctrl is let go within the same frame stays a Ctrl+click",
         {idleAtP, {{ctrlPressP, ctrlReleaseP}, {10, 20}, false, false}, idleAtP, idleAtP},
         {{false, 10, 20}, {true, 10, 20, true}, {false, 10, 20, true}, {false, 10, 20, false}}},
        {"nothing queued: a release the window never reported is mended",
         {idleAtP, {{pressP}, {10, 20}, true}, idleAtP},
         {{false, 10, 20}, {true, 10, 20}, {false, 10, 20}}},
    };
    for (const Case& c : cases) {
        const std::vector<Seen> seen = feedFrames(c.frames);
        ASSERT_EQ(seen.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].down, c.expected[i].down) << c.name << ", frame " << i;
            EXPECT_EQ(seen[i].x, c.expected[i].x) << c.name << ", frame " << i;
            EXPECT_EQ(seen[i].y, c.expected[i].y) << c.name << ", frame " << i;
            EXPECT_EQ(seen[i].ctrl, c.expected[i].ctrl) << c.name << ", frame " << i;
        }
    }
}

TEST(MouseEvents, PendingChangesKeepTheLoopDrawing) {
    MouseEventQueue queue;
    ImGuiIO io;
    recordPointer(queue, 5, 5);
    recordMouseButton(queue, 0, true);
    recordMouseButton(queue, 0, false);
    recordMouseButton(queue, 7, true);  // beyond the GUI's buttons: dropped
    int frames = 0;
    for (; mouseEventsPending(queue) && frames < 10; ++frames) feedMouseEvents(queue, io);
    EXPECT_EQ(frames, 3);  // to the pointer, down, up
}

// The fault in the GUI itself: a header clicked within one slow frame, the
// pointer gone to the next header before the following frame. Read once a
// frame, the release lands on the other header and neither opens.
TEST(MouseEvents, AClickWithinOneSlowFrameOpensTheHeaderUnderIt) {
    HeadlessGui gui;
    MouseEventQueue queue;
    bool open[2] = {};
    ImVec2 header[2];
    const auto frame = [&](ImVec2 pointer) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = false;
        feedMouseEvents(queue, io);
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
    for (int i = 0; i < 2; ++i) {
        recordPointer(queue, header[i].x, header[i].y);
        recordMouseButton(queue, 0, true);
        recordMouseButton(queue, 0, false);
    }
    for (int i = 0; i < 8; ++i) frame(header[1]);
    EXPECT_TRUE(open[0]);
    EXPECT_TRUE(open[1]);
}

}  // namespace
