// Input made within one slow frame reaches the properties panel's real
// fields in the order the user made it: characters typed right after a
// click go into the field clicked, not into the field that had the keys
// before nor to the canvas as key commands (R rotates, Delete deletes); a
// click right after typing or after a key comes after them; and a
// double-click replayed over slow frames is a double-click when the
// presses were close together.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/documents.h"
#include "app/input_queue.h"
#include "headless_gui.h"
#include "model/catalogue.h"
#include "queued_input.h"
#include "ui/property_rows.h"

namespace {

constexpr int kBiconvexLens = 9;

// One lens, selected, in the whole program's frames; the Name and X fields
// found where the panel drew them.
struct Panel {
    HeadlessGui gui;
    InputQueue queue;
    Element start;
    ImVec2 nameField{-1, -1}, xField{-1, -1};
    ImVec2 pointer{2, 460};  // over the palette, away from both fields
    double clock = 10;       // the user's time, on from one script to the next

    explicit Panel(float frameSeconds) {
        gui.mapKeys();
        gui.app.inchUnits = false;
        Bench bench;
        Element lens = createElement(kBiconvexLens);
        lens.name = "L1";
        lens.x = 100;
        lens.y = 120;
        start = addElement(bench, lens);
        adoptBench(gui.app, bench);
        gui.app.selectedId = start.id;
        ImGui::GetIO().DeltaTime = frameSeconds;
        std::vector<DrawnControl> drawn;
        setControlLog(&drawn);
        for (int i = 0; i < 3; ++i) {
            drawn.clear();
            gui.frame();
        }
        setControlLog(nullptr);
        for (const DrawnControl& c : drawn) {
            const ImVec2 centre((c.minX + c.maxX) / 2, (c.minY + c.maxY) / 2);
            if (c.name == "Name" && nameField.x < 0) nameField = centre;
            if (c.name == "X" && xField.x < 0) xField = centre;
        }
    }
    // Events made within one frame, from where the last ones left off.
    void play(const std::function<void(InputScript&)>& user) {
        InputScript script;
        script.pointer = pointer;
        script.time = clock;
        user(script);
        playInOneFrame(gui, queue, script);
        pointer = script.pointer;
        clock = script.time + 1;
    }
    const Element* lens() const { return findElement(gui.app.bench, start.id); }
};

}  // namespace

TEST(InputOrder, KeysTypedAroundAClickInOneSlowFrameKeepTheirPlace) {
    using Script = std::function<void(Panel&, InputScript&)>;
    struct Case {
        const char* name;
        Script before;  // made and taken in first
        Script user;    // then all within one slow frame
        std::string typedIntoName;
        double x;  // mm
        bool selected = true;
    } cases[] = {
        {"click the Name field and type at once: R and Delete edit the name, not the lens",
         [](Panel&, InputScript&) {},
         [](Panel& p, InputScript& s) { s.click(p.nameField).type("r").tap(GLFW_KEY_DELETE).type("x"); }, "rx", 100},
        {"double-click the X field and type a length while the Name field has the keys: the length goes into X",
         [](Panel& p, InputScript& s) { s.click(p.nameField); },
         [](Panel& p, InputScript& s) { s.click(p.xField).click(p.xField).type("40").tap(GLFW_KEY_ENTER); }, "", 40},
        {"type into the Name field, then click the X field: the characters stay in the name",
         [](Panel& p, InputScript& s) { s.click(p.nameField); },
         [](Panel& p, InputScript& s) { s.type("ab").click(p.xField); }, "ab", 100},
        {"click the X field, then Esc: the name keeps its edit, Esc clears the selection",
         [](Panel& p, InputScript& s) { s.click(p.nameField).type("ab"); },
         [](Panel& p, InputScript& s) { s.click(p.xField).tap(GLFW_KEY_ESCAPE); }, "ab", 100, false},
    };
    for (const Case& c : cases) {
        Panel panel(0.2f);
        ASSERT_GE(panel.nameField.x, 0) << "the panel drew no Name field";
        ASSERT_GE(panel.xField.x, 0) << "the panel drew no X field";
        panel.play([&](InputScript& s) { c.before(panel, s); });
        panel.play([&](InputScript& s) { c.user(panel, s); });
        const Element* lens = panel.lens();
        if (!lens) {
            ADD_FAILURE() << c.name << ": the lens was deleted";
            continue;
        }
        EXPECT_EQ(lens->name, "L1" + c.typedIntoName) << c.name;
        EXPECT_NEAR(lens->x, c.x, 1e-9) << c.name;
        EXPECT_EQ(lens->angle, panel.start.angle) << c.name << ": the lens was rotated";
        EXPECT_EQ(panel.gui.app.selectedId, c.selected ? panel.start.id : 0) << c.name;
    }
}

// The GUI tells a double-click by its own clock, which a replay one event
// a frame stretches on slow frames and shrinks on quick ones; the presses'
// own spacing decides. On a slow display the window library reports each
// press a frame late: two presses reported by consecutive polls may have
// been close together, with a frame between them they were not.
TEST(InputOrder, ADoubleClickReplayedOverFramesCountsByTheEventsOwnSpacing) {
    struct Case {
        float frameSeconds;
        double pause;  // between the two clicks, or between the polls that reported them
        bool polled;   // each click reported by a poll, made within the frame before it
        bool doubleClick;
    } cases[] = {
        {0.2f, 0.05, false, true},   // two frames of the replay would be 0.4 s
        {0.02f, 0.5, false, false},  // two frames of the replay would be 0.04 s
        {0.02f, 0.05, false, true},
        {0.4f, 0.4, true, true},     // reported 0.4 s apart, made perhaps at once
        {0.4f, 1.2, true, false},    // at least 0.8 s apart
    };
    for (const Case& c : cases) {
        Panel panel(c.frameSeconds);
        ASSERT_GE(panel.xField.x, 0);
        panel.play([&](InputScript& s) {
            const double f = c.frameSeconds;
            if (c.polled) s.reportedAfter(f, f).click(panel.xField).reportedAfter(c.pause, f).click(panel.xField);
            else s.click(panel.xField).after(c.pause).click(panel.xField);
            s.type("40").tap(GLFW_KEY_ENTER);
        });
        EXPECT_NEAR(panel.lens()->x, c.doubleClick ? 40 : 100, 1e-9)
            << "frames of " << c.frameSeconds << " s, clicks " << c.pause << " s apart"
            << (c.polled ? " as reported" : "");
    }
}
