// When the main loop may rest, driven headless through whole frames as the
// loop drives them: an idle bench comes to rest, held input and changing
// pictures keep it drawing, and timed effects (tooltip delay, text cursor
// blink, a timed request) bound the rest so that they happen on time.
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/frame_pacing.h"
#include "examples/examples.h"
#include "headless_gui.h"
#include "ui/hover_tooltip.h"

namespace {

struct PacedGui {
    HeadlessGui gui;
    FramePacer pacer;
    uint64_t picture = 0;  // fingerprint of the last frame

    // One frame as the loop draws it, after waiting `waited` seconds; returns the rest.
    double frame(double waited = 1.0 / 60, const std::function<void()>& extra = [] {}) {
        ImGui::GetIO().DeltaTime = float(waited);
        gui.app.redraw = RedrawRequest{};
        gui.frame(extra);
        picture = drawDataFingerprint(*ImGui::GetDrawData());
        return restAfterFrame(pacer, gui.app, *ImGui::GetDrawData());
    }

    // Frames until the loop may rest (at most `limit`); returns that rest, or 0.
    double settle(const std::function<void()>& extra = [] {}, int limit = 40) {
        for (int i = 0; i < limit; ++i) {
            const double rest = frame(1.0 / 60, extra);
            if (rest > 0) return rest;
        }
        return 0;
    }

    // Settles, waits out the timed rests that the start leaves (the GUI
    // library's settings save), and returns the frames that took.
    int settleUntilInput(const std::function<void()>& extra = [] {}) {
        int frames = 0;
        double rest = 0;
        for (; frames < 80 && rest != kRestUntilInput; ++frames) rest = frame(rest > 0 ? rest : 1.0 / 60, extra);
        return rest == kRestUntilInput ? frames : -1;
    }
};

// A window of our own at a known place holding `body`.
void probeWindow(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(700, 300));
    ImGui::SetNextWindowSize(ImVec2(300, 120));
    ImGui::Begin("pacing probe", nullptr, ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
}

}  // namespace

TEST(FramePacing, AnIdleBenchComesToRestAndStaysThere) {
    PacedGui p;
    adoptBench(p.gui.app, buildExample(0));
    const int frames = p.settleUntilInput();
    ASSERT_GT(frames, 0) << "an idle bench never came to rest";
    EXPECT_LT(frames, 20);
    // Woken by nothing in particular (an unrelated event), it draws the
    // frames after a wake and rests again with the same picture.
    wakePacer(p.pacer);
    const uint64_t atRest = p.picture;
    EXPECT_EQ(p.frame(5.0), 0);
    EXPECT_EQ(p.frame(), kRestUntilInput);
    EXPECT_EQ(p.picture, atRest);

    // "Reset window layout" puts the tiles back where they are: the picture
    // stays, but the detector windows wait for the fit frames, and resting
    // before they are over would leave them hidden until the next input.
    p.gui.app.resetLayoutRequested = true;
    EXPECT_GT(p.settle(), 0);
    EXPECT_EQ(p.gui.app.fitFramesLeft, 0);
}

TEST(FramePacing, KeepsDrawingWhileInputIsHeldOrThePictureChanges) {
    struct Case {
        const char* name;
        std::function<void(ImGuiIO&)> hold;     // before each frame
        std::function<void(ImGuiIO&)> release;  // once, to end it
        std::function<void(AppState&)> inFrame;
    };
    int counter = 0;
    const std::vector<Case> cases = {
        {"left button held", [](ImGuiIO& io) { io.MouseDown[0] = true; }, [](ImGuiIO& io) { io.MouseDown[0] = false; },
         nullptr},
        {"shift held",
         [](ImGuiIO& io) {
             io.KeysDown[GLFW_KEY_LEFT_SHIFT] = true;
             io.KeyShift = true;
         },
         [](ImGuiIO& io) {
             io.KeysDown[GLFW_KEY_LEFT_SHIFT] = false;
             io.KeyShift = false;
         },
         nullptr},
        {"a frame requested", nullptr, nullptr, [](AppState& app) { requestFrame(app.redraw); }},
        {"a moving picture", nullptr, nullptr,
         [&counter](AppState&) {
             probeWindow([&] { ImGui::Text("frame %d", ++counter); });
         }},
        {"a fit requested", nullptr, nullptr, [](AppState& app) { app.fitRequested = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedGui p;
        ASSERT_GT(p.settleUntilInput(), 0);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        for (int i = 0; i < 6; ++i) {
            if (c.hold) c.hold(io);
            EXPECT_EQ(p.frame(1.0 / 60, [&] {
                if (c.inFrame) c.inFrame(p.gui.app);
            }), 0) << "frame " << i;
        }
        if (c.release) c.release(io);
        // Once it is over, the loop rests again within a few frames.
        EXPECT_GT(p.settle(), 0);
    }
}

TEST(FramePacing, AWindowOpenedAtTheEndOfAComputationIsShownBeforeTheRest) {
    PacedGui p;
    ASSERT_GT(p.settleUntilInput(), 0);
    // A computation asks for frames while it runs; when it is done, its
    // result opens in a new window, which the GUI library hides for its
    // first frame while it measures it.
    int framesLeft = 5;
    auto work = [&] {
        if (framesLeft > 0 && --framesLeft > 0) requestFrame(p.gui.app.redraw);
        if (framesLeft == 0) {
            ImGui::SetNextWindowPos(ImVec2(600, 300));
            ImGui::Begin("result", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
            ImGui::TextUnformatted("done");
            ImGui::End();
        }
    };
    EXPECT_EQ(p.settle(work), kRestUntilInput);
    const ImGuiWindow* result = ImGui::FindWindowByName("result");
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->Hidden);
}

TEST(FramePacing, WakesForATooltipWhenItsDelayIsOver) {
    PacedGui p;
    ImVec2 buttonCentre;
    bool due = false;
    auto probe = [&] {
        probeWindow([&] {
            ImGui::Button("probe", ImVec2(80, 30));
            buttonCentre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                                  (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
            due = hoveredLongEnough();
            delayedTooltip("probe tooltip");
        });
    };
    ASSERT_GT(p.settleUntilInput(probe), 0);

    // The pointer comes to rest on the button: the loop may wait, but only
    // until the tooltip is due.
    ImGui::GetIO().MousePos = buttonCentre;
    const double rest = p.settle(probe);
    ASSERT_GT(rest, 0);
    ASSERT_LT(rest, kRestUntilInput);
    EXPECT_LE(rest, kTooltipDelay);
    EXPECT_FALSE(due);
    const uint64_t without = p.picture;
    EXPECT_EQ(p.frame(rest, probe), 0);
    EXPECT_TRUE(due);
    // A new tooltip window measures itself in a hidden first frame; the loop
    // must not rest before it shows, and then nothing more is timed.
    EXPECT_EQ(p.settle(probe), kRestUntilInput);
    EXPECT_NE(p.picture, without);
}

TEST(FramePacing, WakesWhenTheTextCursorBlinks) {
    PacedGui p;
    char text[32] = "abc";
    bool focus = true;
    auto probe = [&] {
        probeWindow([&] {
            if (focus) ImGui::SetKeyboardFocusHere();
            focus = false;
            ImGui::InputText("##field", text, sizeof text);
        });
    };
    // Each wake-up shows the cursor toggled; a little earlier, the picture
    // is still the one before.
    double rest = p.settle(probe);
    for (int blink = 0; blink < 4; ++blink) {
        SCOPED_TRACE(blink);
        ASSERT_GT(rest, 0.05);
        ASSERT_LE(rest, 1.2);
        const uint64_t before = p.picture;
        EXPECT_EQ(p.frame(rest - 0.04, probe), 0);  // a wake-up for something else
        EXPECT_EQ(p.picture, before);
        p.frame(0.04, probe);
        EXPECT_NE(p.picture, before);
        rest = p.settle(probe);
    }
}

TEST(FramePacing, ATimedRequestBoundsTheRest) {
    PacedGui p;
    ASSERT_GT(p.settleUntilInput(), 0);
    const double rest = p.settle([&] { requestFrameAt(p.gui.app.redraw, ImGui::GetTime() + 2.5); });
    EXPECT_NEAR(rest, 2.5, 0.01);
}
