/*
 * Checks how lengths and powers are read and written as text, then how the length field behaves
 * when a user types into it. The parser and formatter tests call plain functions, while the table
 * and typing tests build their own ImGui context and run frames without a window. In the typing
 * tests each simulated event passes through frame(), which draws the field, notes where it landed
 * and aims the mouse there for the next frame. The display unit is process-wide, so tests that
 * depend on it set it first.
 */
#include "ui/value_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <imgui.h>

namespace {

// One text with the millimetres that a number without a unit stands for, and the outcome expected.
struct ParseCase {
    const char* text;
    double defaultFactor;
    bool accepted;
    double mm;  // when accepted
};

constexpr double kIn = 25.4;
constexpr double kMm = 1.0;

TEST(ParseLength, ExamplesAcceptedAndRejected) {
    // A unit covers its whole term but not a sum: with inches as default, "1 + 5 mm" is 25.4 + 5 =
    // 30.4, while "2 / 4 mm" is 0.5 mm. A sum carries a unit already, so "(1 + 1/2) in" has one
    // too many and is rejected, whereas the quotient in "-(1/2) in" is still a plain number.
    // Likewise "10 mm / 2 mm" puts a second unit on 10 mm / 2, but brackets around "2 mm" make it
    // a length over a length: 5, read as inches, 127 mm.
    const ParseCase cases[] = {
        // Inch default unit.
        {"2", kIn, true, 50.8},
        {"25 mm", kIn, true, 25},
        {"1/4 in", kIn, true, 6.35},
        {"2.5 cm", kIn, true, 25},
        {"3'", kIn, true, 914.4},
        {"10 mm / 2", kIn, true, 5},
        {"1 + 5 mm", kIn, true, 30.4},
        {"2 ft + 3 in", kIn, true, 685.8},
        {"-(1/2) in", kIn, true, -12.7},
        {"2 in * 3", kIn, true, 152.4},
        {"1 in", kIn, true, 25.4},
        {"1", kIn, true, 25.4},
        {"25MM", kIn, true, 25},
        {"25 Mm", kIn, true, 25},
        {"6\"", kIn, true, 152.4},
        {"5 \xC2\xB5m", kIn, true, 0.005},
        {"5 micron", kIn, true, 0.005},
        {"5 um", kIn, true, 0.005},
        {"1/4in", kIn, true, 6.35},
        {"5 inches", kIn, true, 127},
        {"5 INCH", kIn, true, 127},
        {"2 feet", kIn, true, 609.6},
        {"1 foot", kIn, true, 304.8},
        {"1 ft", kIn, true, 304.8},
        {"0.5 m", kIn, true, 500},
        {" \t2.5 \t", kIn, true, 63.5},
        {"1e1 mm", kIn, true, 10},
        {"+3 mm", kIn, true, 3},
        {"--2 mm", kIn, true, 2},
        {"10 mm / (2 mm)", kIn, true, 127},  // a length over a length is a plain number
        {"2 / 4 mm", kIn, true, 0.5},      // the unit applies to the whole term
        {"(1 + 1) * 2", kIn, true, 101.6},
        // Millimetre default unit.
        {"1", kMm, true, 1},
        {"1 in", kMm, true, 25.4},
        {"1 + 5 mm", kMm, true, 6},
        {"2 ft + 3 in", kMm, true, 685.8},
        // Rejected.
        {"2 ft 3 in", kIn, false, 0},
        {"(1 + 1/2) in", kIn, false, 0},
        {"5 mm * 2 in", kIn, false, 0},
        {"1 / 0", kIn, false, 0},
        {"1 / 0 mm", kIn, false, 0},
        {"5 ins", kIn, false, 0},
        {"5 ins", kMm, false, 0},
        {"5 nm", kIn, false, 0},
        {"5 km", kIn, false, 0},
        {"", kIn, false, 0},
        {"   ", kIn, false, 0},
        {"abc", kIn, false, 0},
        {"(2", kIn, false, 0},
        {"2)", kIn, false, 0},
        {"2 mm mm", kIn, false, 0},
        {"10 mm / 2 mm", kIn, false, 0},  // the last unit applies to the whole term again
        {"1 / (2 mm)", kIn, false, 0},
        {"inf", kIn, false, 0},
        {"nan", kIn, false, 0},
        {"0x10", kIn, false, 0},
        {"1e999", kIn, false, 0},
        {"1e308 * 1e308", kIn, false, 0},
        {"2 +", kIn, false, 0},
        {"* 2", kIn, false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\" factor " + std::to_string(c.defaultFactor));
        // A value no case expects, so that any write to the output by a rejected text shows up.
        double mm = -12345;
        const bool ok = parseLengthMm(c.text, c.defaultFactor, mm);
        EXPECT_EQ(ok, c.accepted);
        // The tolerance is 1e-9 mm up to 1 mm and grows with the value above that, since rounding
        // errors scale with the result.
        if (c.accepted) EXPECT_NEAR(mm, c.mm, 1e-9 * std::max(1.0, std::fabs(c.mm)));
        else EXPECT_EQ(mm, -12345) << "a rejected text must not touch the output";
    }
}

// parseLength leaves a plain number unconverted: "2" with the inch factor gives 2 and not 50.8,
// and hasUnit tells the caller that the factor is still to be applied.
TEST(ParseLength, ReportsWhetherTheResultCarriesAUnit) {
    const LengthParse plain = parseLength("2", kIn);
    ASSERT_TRUE(plain.ok);
    EXPECT_FALSE(plain.hasUnit);
    EXPECT_DOUBLE_EQ(plain.value, 2);

    const LengthParse sum = parseLength("1 + 1", kMm);  // a sum always carries the default unit
    ASSERT_TRUE(sum.ok);
    EXPECT_TRUE(sum.hasUnit);
    EXPECT_DOUBLE_EQ(sum.value, 2);
}

TEST(ParseLength, HostileNestingIsRejectedWithoutCrashing) {
    // Short runs such as "--2 mm" are valid, so it is the depth that must be refused here. Nested
    // brackets and repeated signs are tried separately because each could drive a recursive parser
    // deep into the stack.
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_FALSE(parseLength(deep.c_str(), kIn).ok);
    const std::string minus = std::string(5000, '-') + "1";
    EXPECT_FALSE(parseLength(minus.c_str(), kIn).ok);
    EXPECT_FALSE(parseLength(nullptr, kIn).ok);
}

// The unit changes at 1000 mW and at 1 mW, the limits themselves taking the larger unit. It is
// chosen by magnitude, so -0.5 mW reads in microwatts just as 0.5 does, and exact zero is written
// without decimals.
TEST(Formatting, PowerByMagnitude) {
    const struct {
        double mW;
        const char* text;
    } cases[] = {
        {1500, "1.500 W"},
        {1000, "1.000 W"},
        {999.5, "999.500 mW"},
        {1, "1.000 mW"},
        {0.5, "500.00 \xC2\xB5W"},
        {0.001, "1.00 \xC2\xB5W"},
        {5e-7, "0.50 nW"},
        {0, "0 mW"},
        {-2, "-2.000 mW"},
        {-0.5, "-500.00 \xC2\xB5W"},
        {-1500, "-1.500 W"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPower(c.mW), c.text) << c.mW;
}

TEST(Formatting, LengthsInEitherUnit) {
    EXPECT_EQ(formatLength(25.4, true), "1.000 in");
    EXPECT_EQ(formatLength(25.4, false), "25.40 mm");
    // The first digit count applies to inches and the second to millimetres, so the same call
    // gives "1.0 in" or "25 mm".
    EXPECT_EQ(formatLengthDigits(25.4, true, 1, 0), "1.0 in");
    EXPECT_EQ(formatLengthDigits(25.4, false, 1, 0), "25 mm");
    EXPECT_EQ(formatLengthDigits(-6.35, true, 4, 1), "-0.2500 in");

    // What rounds to zero at the shown digits has no sign; what does not keeps it.
    struct Case {
        // The sign depends on the converted value: -0.0126 mm is -0.000496 in and rounds to zero,
        // while -0.0128 mm is -0.000504 in and rounds to -0.001.
        double mm;
        bool inches;
        int decimals;
        const char* text;
    } signs[] = {
        {-0.0001, true, 3, "0.000 in"}, {-0.0126, true, 3, "0.000 in"}, {-0.0128, true, 3, "-0.001 in"},
        {-0.004, false, 2, "0.00 mm"},  {-0.006, false, 2, "-0.01 mm"},   {-0.4, false, 0, "0 mm"},
        {-0.0, true, 3, "0.000 in"},    {-12.7, true, 1, "-0.5 in"},      {-1e-300, false, 1, "0.0 mm"},
    };
    for (const Case& c : signs)
        EXPECT_EQ(formatLengthDigits(c.mm, c.inches, c.decimals, c.decimals), c.text) << c.mm;

    // The one-argument forms follow the process-wide unit.
    const bool was = lengthUnitsInches();
    setLengthUnits(false);
    EXPECT_EQ(formatLength(25.4), "25.40 mm");
    setLengthUnits(true);
    EXPECT_EQ(formatLength(25.4), "1.000 in");
    EXPECT_EQ(formatLengthDigits(50.8, 2, 1), "2.00 in");
    // Puts the unit back, since it would otherwise carry over into later tests in the same
    // process.
    setLengthUnits(was);
}

// Label rows as a table: whatever the style's padding, each value starts at
// the label column and fills the rest of the line.
TEST(LabelTable, ValuesStartAtTheLabelColumnAndFillTheLine) {
    struct Case {
        float scale;
        float column;
    };
    // The column grows with the scale (150 x 1.5 = 225), as do the style's paddings, which must
    // not shift the values away from it.
    const Case cases[] = {{1.0f, 150}, {1.5f, 225}, {2.0f, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ImGuiContext* ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing a settings file, which could move the window between
        // runs.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 400);
        io.DeltaTime = 1.0f / 60;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asked for only because it builds the font atlas, which ImGui requires before the first
        // frame; the pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::GetStyle().ScaleAllSizes(c.scale);

        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(40, 30));
        ImGui::SetNextWindowSize(ImVec2(500, 300));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        // The content region is given relative to the window, so the window's position is added to
        // get a screen coordinate like those of the item rectangles.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        ASSERT_TRUE(beginLabelTable("rows", c.column));
        float values[2] = {};
        for (float& v : values) {
            labelCell("A label");
            ImGui::DragFloat("##v", &v);
            // The item rectangle belongs to the last widget submitted, so these checks must
            // directly follow the drag field. The window stands at x = 40, which is taken off to
            // compare with the column.
            EXPECT_NEAR(ImGui::GetItemRectMin().x - ImGui::GetWindowPos().x, c.column, 0.5f);
            EXPECT_NEAR(ImGui::GetItemRectMax().x, right, 0.5f);
        }
        endLabelTable();
        ImGui::End();
        ImGui::Render();
        ImGui::DestroyContext(ctx);
    }
}

// A headless GUI context driven frame by frame, with the length field at a
// known place, so typed entry can be exercised with real input events.
class LengthFieldTyping : public ::testing::Test {
protected:
    // Indices into ImGui's KeysDown array. The numbers are free as long as they differ, because
    // SetUp maps ImGui's own keys to them.
    enum { kEnter = 1, kEscape = 2, kTab = 3, kBackspace = 4 };

    void SetUp() override {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 200);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
        io.KeyMap[ImGuiKey_Tab] = kTab;
        io.KeyMap[ImGuiKey_Backspace] = kBackspace;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // The typing tests count on inches for text without a unit.
        setLengthUnits(true);
    }
    void TearDown() override { ImGui::DestroyContext(ctx_); }

    // One frame; `input` sets the input state before it starts.
    bool frame(const std::function<void(ImGuiIO&)>& input = {}) {
        ImGuiIO& io = ImGui::GetIO();
        // The centre was measured in the previous frame, so the field has to be drawn once before
        // the mouse can be over it.
        io.MousePos = fieldCentre_;
        if (input) input(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetNextItemWidth(200);
        // The limits 0 and 500 are in millimetres whatever unit is displayed.
        const bool changed = lengthField("##len", value_, 0, 500, 3, 2, 0.1);
        // Must come straight after the field, while it is still ImGui's last item.
        fieldCentre_ = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                              (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        ImGui::End();
        ImGui::Render();
        // Release everything pressed for one frame only.
        io.MouseDown[0] = false;
        io.KeysDown[kEnter] = io.KeysDown[kEscape] = io.KeysDown[kTab] = false;
        io.KeyCtrl = false;
        return changed;
    }

    void enterTypedModeByDoubleClick() {
        // Idle long enough that earlier clicks cannot pair with these.
        for (int i = 0; i < 40; ++i) frame();
        frame([](ImGuiIO& io) { io.MouseDown[0] = true; });
        frame();
        frame([](ImGuiIO& io) { io.MouseDown[0] = true; });
        frame();
        frame();
    }

    void type(const char* text) {
        // The whole text arrives in one frame. The tests rely on it replacing what the box held:
        // "2 cm" typed over the starting value must give 20 mm, not an addition to the old digits.
        frame([text](ImGuiIO& io) {
            io.KeysDown[kBackspace] = false;
            io.AddInputCharactersUTF8(text);
        });
    }

    bool press(int key) {
        // The change may be reported a few frames after the key, so the results of all four frames
        // are combined. frame() stands first in the || so that it still runs once a change has
        // been seen.
        bool changed = frame([key](ImGuiIO& io) { io.KeysDown[key] = true; });
        for (int i = 0; i < 3; ++i) changed = frame() || changed;
        return changed;
    }

    ImGuiContext* ctx_ = nullptr;
    // Starts off screen, so the mouse hovers over nothing until the field has been drawn.
    ImVec2 fieldCentre_{-100, -100};
    // In millimetres, so the field starts at exactly 1 in.
    double value_ = 25.4;
};

TEST_F(LengthFieldTyping, EnterAcceptsATypedValueWithAUnit) {
    enterTypedModeByDoubleClick();
    type("2 cm");
    EXPECT_TRUE(press(kEnter));
    EXPECT_DOUBLE_EQ(value_, 20);
}

TEST_F(LengthFieldTyping, UnitlessTextUsesTheDisplayUnitAndIsClamped) {
    enterTypedModeByDoubleClick();
    type("2");
    press(kEnter);
    // Two inches: 2 x 25.4.
    EXPECT_DOUBLE_EQ(value_, 50.8);

    enterTypedModeByDoubleClick();
    type("100");  // 100 in is beyond the 500 mm maximum
    press(kEnter);
    // 100 in is 2540 mm; the entry is accepted but cut to the limit instead of being rejected.
    EXPECT_DOUBLE_EQ(value_, 500);
}

TEST_F(LengthFieldTyping, RejectedTextAndEscapeKeepTheOldValue) {
    for (const char* bad : {"5 ins", "2 ft 3 in", "1/0", "(1 + 1/2) in", "nonsense"}) {
        SCOPED_TRACE(bad);
        // Reset for each text, so that one wrongly accepted does not make the following ones fail
        // too.
        value_ = 25.4;
        enterTypedModeByDoubleClick();
        type(bad);
        EXPECT_FALSE(press(kEnter));
        EXPECT_DOUBLE_EQ(value_, 25.4);
    }
    value_ = 25.4;
    enterTypedModeByDoubleClick();
    // A valid entry that Enter would store as 76.2 mm, so only Escape can be the reason the value
    // stays.
    type("3 in");
    EXPECT_FALSE(press(kEscape));
    EXPECT_DOUBLE_EQ(value_, 25.4);
}

TEST_F(LengthFieldTyping, CtrlClickAlsoStartsTypingAndTheFieldReturnsToDragMode) {
    // The first frame finds the field's position and the second brings the mouse over it, so the
    // click hits.
    frame();
    frame();
    frame([](ImGuiIO& io) {
        io.KeyCtrl = true;
        io.MouseDown[0] = true;
    });
    frame();
    frame();
    type("1/4 in");
    press(kEnter);
    EXPECT_DOUBLE_EQ(value_, 6.35);
    // Back in drag mode: typing more changes nothing.
    type("9");
    press(kEnter);
    // Had the text box still been open, "9" would have become 228.6 mm, which is within the
    // limits, so an unchanged value shows that it had closed.
    EXPECT_DOUBLE_EQ(value_, 6.35);
}

}  // namespace
