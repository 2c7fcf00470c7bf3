// The "Readouts" and "Bench & rays" panels headless: the power bookkeeping
// and its bar, the tables, the setting rows' ranges and the unit switch.
#include <gtest/gtest.h>

#include <string>

#include "panel_probe.h"
#include "ui/colours.h"
#include "ui/value_fields.h"

namespace {

// Vertices the probe window drew in one colour.
int verticesOfColour(ImU32 colour) {
    // Reads the draw list left by the last frame, so the panel has to be drawn before this is
    // called.
    ImGuiWindow* w = ImGui::FindWindowByName("Probe");
    int n = 0;
    // The match is exact, alpha included, so a blended or faded shade of the same colour is not
    // counted.
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
        if (v.col == colour) ++n;
    return n;
}

// The bar leaves nothing in the panel's text, so this colour is the only sign of it the test looks
// for.
constexpr ImU32 kBarBackground = colours::rgba(0x465060FF);

// Expected texts are built from the trace result itself, so the test holds whatever powers the
// example bench gives.
TEST(ReadoutsPanel, PowerBookkeepingAndBar) {
    {
        PanelProbe p(0);
        p.panel = drawReadoutsPanel;
        const std::string text = p.frameText();
        const TraceResult& t = p.gui.app.traceResult;
        // Guards the division below: without emitted power the expected share would be
        // meaningless.
        ASSERT_GT(t.emitted, 0);
        char share[32];
        std::snprintf(share, sizeof share, "  (%.1f %%)", 100 * t.onDetectors / t.emitted);
        EXPECT_EQ(valueAfter(text, "Emitted"), formatPower(t.emitted));
        EXPECT_EQ(valueAfter(text, "On detectors"), formatPower(t.onDetectors) + share);
        EXPECT_EQ(valueAfter(text, "Source rays"), std::to_string(t.sourceRays));
        EXPECT_EQ(valueAfter(text, "Ray segments"), std::to_string(t.segments.size()));
        EXPECT_EQ(valueAfter(text, "Elements"), std::to_string(p.gui.app.bench.elements.size()));
        EXPECT_GT(verticesOfColour(kBarBackground), 0) << "the bar";
    }
    {
        // Nothing emitted: every share reads 0.0 % and there is no bar.
        PanelProbe p(0);
        p.panel = drawReadoutsPanel;
        // The sources go before this probe's first frame, so the readouts come from a bench that
        // emits nothing. The shares would then be 0 / 0 and must be caught as zero.
        std::erase_if(p.gui.app.bench.elements, [](const Element& e) { return e.type == Source; });
        const std::string text = p.frameText();
        for (const char* label : {"On detectors", "Absorbed / lost", "Leaves the bench"})
            EXPECT_EQ(valueAfter(text, label), "0 mW  (0.0 %)") << label;
        EXPECT_EQ(verticesOfColour(kBarBackground), 0);
    }
}

TEST(ReadoutsPanel, SegmentLimitIsReported) {
    PanelProbe p(0);
    p.panel = drawReadoutsPanel;
    // Lowered before the first frame so that the trace runs into it. The expected count is taken
    // from the result and not assumed to be exactly 50.
    p.gui.app.traceSettings.segmentLimit = 50;
    const std::string text = p.frameText();
    ASSERT_TRUE(p.gui.app.traceResult.limitReached);
    EXPECT_EQ(valueAfter(text, "Ray segments"),
              std::to_string(p.gui.app.traceResult.segments.size()) + "  (limit reached)");
}

TEST(ReadoutsPanel, TablesSelectAndOpenWindows) {
    PanelProbe p(3);  // three detectors
    p.panel = drawReadoutsPanel;
    p.frame();
    ASSERT_TRUE(p.clickTab("Detectors"));
    AppState& app = p.gui.app;
    // The second detector is used so that a row wired to the first element or the first detector
    // would fail. The pointer goes into the bench's own list and stays good only while no element
    // is added or removed.
    Element* second = nullptr;
    int seen = 0;
    for (Element& e : app.bench.elements)
        if (e.type == Detector && ++seen == 2) second = &e;
    ASSERT_NE(second, nullptr);

    // The default unit is inches, hence the spot size with four decimals; the 3 would apply to
    // millimetres.
    const std::string text = p.frameText();
    const DetectorReadout& r = app.readouts.at(second->id);
    EXPECT_TRUE(contains(text, "| Detector | Power | Spot RMS | Window |")) << text;
    EXPECT_TRUE(contains(text, second->name + " | " + formatPower(r.power) + " | " +
                                   formatLengthDigits(r.rmsWidth, true, 4, 3)))
        << text;

    // The path follows the nested id scopes down to the table. Inside it each row is scoped by its
    // element's id, so detectors that share a name still have separate widgets.
    const ImGuiID table = p.probeId({"rt", "Detectors", "dt"});
    const std::optional<ImVec2> name = p.pointAt(idPath(table, {second->id, second->name.c_str()}), 30);
    ASSERT_TRUE(name.has_value());
    p.click(*name);
    EXPECT_EQ(app.selectedId, second->id);

    // The earlier state is kept because the click toggles it, whichever way it started.
    const bool before = second->showWindow;
    const ImGuiTable* t = ImGui::TableFindByID(table);
    ASSERT_NE(t, nullptr);
    // The checkbox sits at the left of the fourth column, so the click aims 6 px past where that
    // column's content begins.
    const std::optional<ImVec2> box = p.pointAt(idPath(table, {second->id, "##w"}), t->Columns[3].WorkMinX + 6);
    ASSERT_TRUE(box.has_value());
    p.click(*box);
    EXPECT_EQ(second->showWindow, !before);

    ASSERT_TRUE(p.clickTab("Elements"));
    const Element& first = app.bench.elements.front();
    const std::string elements = p.frameText();
    EXPECT_TRUE(contains(elements, "| Name | X (in) | Y (in) | Angle |")) << elements;
    // Positions are stored in millimetres, so the expected cells divide by 25.4.
    char row[128];
    std::snprintf(row, sizeof row, "| %.3f | %.3f | %.1f\xC2\xB0 |", first.x / 25.4, first.y / 25.4, first.angle);
    EXPECT_TRUE(contains(elements, first.name + " " + row)) << elements;
}

// Draws one frame on construction, so the rows exist before a test looks for them.
struct BenchRows : PanelProbe {
    BenchRows() : PanelProbe(0) { panel = drawBenchPanel; frame(); }
    // The value widget of a row: "##v" in the scope of its label.
    ImVec2 widget(const char* label, float x = 300) {
        // A missing row is recorded as a failure and (0, 0) returned, because the ASSERT macros
        // cannot be used in a function that returns a value.
        const std::optional<ImVec2> at = pointAt(probeId({label, "##v"}), x);
        EXPECT_TRUE(at.has_value()) << label;
        return at.value_or(ImVec2(0, 0));
    }
};

TEST(BenchPanel, BoardSizeStaysInRangeAndRefits) {
    BenchRows p;
    AppState& app = p.gui.app;
    // 110 + 50 would be 160 inches, so the drag must stop at the 120 maximum. The fit flag is
    // cleared first, so that finding it set proves the drag asked for the refit.
    app.bench.boardWidth = 110;
    app.fitRequested = false;
    p.drag(p.widget("Width"), 200);  // 0.25 per pixel: 50 inches more
    EXPECT_EQ(app.bench.boardWidth, 120);
    EXPECT_TRUE(app.fitRequested);
    p.drag(p.widget("Depth"), -400);
    EXPECT_EQ(app.bench.boardDepth, 2);
    // 120 x 2 inches is 3048.0 x 50.8 mm, and one hole per square inch gives 240.
    const std::string text = p.frameText();
    EXPECT_EQ(valueAfter(text, "Size"), "3048.0 x 50.8 mm");
    EXPECT_EQ(valueAfter(text, "Holes"), "240  (1/4 in, 1 in pitch)");
}

TEST(BenchPanel, TypedValuesAreClampedAndStored) {
    struct Case {
        const char* label;
        const char* typed;
        double stored;
    };
    // The ray threshold is typed in per cent but stored as a fraction: 2.5 becomes 0.025. A typed
    // zero ends at the lower limit of 0.00001, and a width of 1 inch is raised to 2.
    const Case cases[] = {
        {"Drop rays below", "50", 0.2},  // per cent: 20 % at most
        {"Drop rays below", "2.5", 0.025},
        {"Drop rays below", "0", 0.00001},
        {"Max. interactions", "500", 200},
        {"Width", "1", 2},
    };
    for (const Case& c : cases) {
        // A new probe for each case keeps an earlier entry or an open text box from affecting the
        // next.
        BenchRows p;
        p.click(p.widget(c.label), true);  // Ctrl+click types a value
        p.type(c.typed);
        // Clicking away takes the focus from the text box, which ends the edit without Enter.
        p.click(ImVec2(10, PanelProbe::kHeight - 10));  // elsewhere: done
        const AppState& app = p.gui.app;
        const double got = std::string(c.label) == "Drop rays below" ? app.traceSettings.dropFraction
                           : std::string(c.label) == "Width"         ? app.bench.boardWidth
                                                                     : app.traceSettings.maxInteractions;
        EXPECT_DOUBLE_EQ(got, c.stored) << c.label << " typed " << c.typed;
    }
}

TEST(BenchPanel, SwitchesAndSliders) {
    BenchRows p;
    AppState& app = p.gui.app;
    // A checkbox is a small square at the start of its cell; the default x of 300 would miss it.
    const float checkBox = 138 + 10;
    p.click(p.widget("Interference", checkBox));
    EXPECT_FALSE(app.interference);
    p.click(p.widget("Show holes", checkBox));
    EXPECT_FALSE(app.showHoles);
    // This slider's id is not scoped by a row label, so widget() cannot find it. The long drag to
    // the left must end at the lower limit, 0.1, and not at zero.
    const std::optional<ImVec2> brightness = p.pointAt(p.probeId({"##ra"}), 300);
    ASSERT_TRUE(brightness.has_value());
    p.drag(*brightness, -400);
    EXPECT_FLOAT_EQ(app.rayBrightness, 0.1f);
    const std::string text = p.frameText();
    // ImGui puts the braces around a slider's value when it logs a window as text. The 5.91 in is
    // a stored 150 mm divided by 25.4.
    EXPECT_EQ(valueAfter(text, "Line width"), "{ 1.2 px }");
    EXPECT_EQ(valueAfter(text, "Draw beyond board"), "{ 5.91 in }");
}

TEST(Units, MillimetresSwitchEveryLengthAtOnce) {
    BenchRows p;
    AppState& app = p.gui.app;
    p.click(p.widget("Units"));
    // The combo's list opens below it (placed over the next frames); its
    // second and last item is "Millimetres".
    p.frame();
    p.frame();
    // Without an open popup, back() on the stack below would be undefined.
    ASSERT_FALSE(GImGui->OpenPopupStack.empty());
    const ImGuiWindow* list = GImGui->OpenPopupStack.back().Window;
    ASSERT_NE(list, nullptr);
    // Measured up from the list's bottom edge, past the padding, so the click lands on the last
    // item whatever the row height.
    p.click(ImVec2(list->Pos.x + 20, list->Pos.y + list->Size.y - ImGui::GetStyle().WindowPadding.y - 4));
    EXPECT_FALSE(app.inchUnits);

    EXPECT_EQ(valueAfter(p.frameText(), "Draw beyond board"), "{ 150 mm }");

    // The same probe now draws the other panel, so the unit chosen above must carry over through
    // the application state.
    p.panel = drawReadoutsPanel;
    p.frame();
    ASSERT_TRUE(p.clickTab("Elements"));
    const std::string elements = p.frameText();
    EXPECT_TRUE(contains(elements, "| Name | X (mm) | Y (mm) | Angle |")) << elements;
    char x[32];
    std::snprintf(x, sizeof x, "| %.1f |", app.bench.elements.front().x);
    EXPECT_TRUE(contains(elements, x)) << elements;
    ASSERT_TRUE(p.clickTab("Detectors"));
    EXPECT_TRUE(contains(p.frameText(), " mm | ")) << p.text;

    // Detector windows are drawn and captured as well, to show that their sensor scale and
    // centroid follow the same switch.
    p.detectorWindows = true;
    p.captureWindow = true;
    const std::string window = p.frameText();
    EXPECT_TRUE(contains(window, "+20.0 mm")) << window;
    // value_or turns a missing label into a failed check instead of an exception.
    EXPECT_TRUE(contains(valueAfter(window, "Centroid").value_or(""), " mm")) << window;
}

}  // namespace
