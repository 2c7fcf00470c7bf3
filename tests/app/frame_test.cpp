// The frame driver headless: change detection, the tiled layout shares and
// their settings, fonts, and the menu-bar file text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/menus.h"
#include "app/status_bar.h"
#include "app/style.h"
#include "app/tiles.h"
#include "examples/examples.h"
#include "headless_gui.h"
#include "ui/value_fields.h"

namespace fs = std::filesystem;

namespace {

// Marks the current result so a later frame shows whether it traced again.
constexpr int32_t kUntouched = -424242;

// Plants the sentinel, applies the change and draws one frame: only a new trace overwrites
// sourceRays. Call it after a frame has already traced the bench, otherwise that pending first
// trace counts as the effect of the change. When nothing retraces, the sentinel stays in the
// result.
bool retracesAfter(HeadlessGui& gui, const std::function<void(AppState&)>& change) {
    gui.app.traceResult.sourceRays = kUntouched;
    change(gui.app);
    gui.frame();
    return gui.app.traceResult.sourceRays != kUntouched;
}

}  // namespace

TEST(Frame, FirstFrameTracesOnceAndTheSecondNot) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    ASSERT_TRUE(gui.app.traceSignature.empty());
    gui.frame();
    EXPECT_FALSE(gui.app.traceSignature.empty());
    EXPECT_GT(gui.app.traceResult.sourceRays, 0);
    // The empty change leaves the inputs equal to those of the frame before, so the stored
    // signature must match and the trace must be skipped.
    EXPECT_FALSE(retracesAfter(gui, [](AppState&) {}));
}

TEST(Frame, WhatRetraces) {
    struct Case {
        const char* what;
        std::function<void(AppState&)> change;
        bool retraces;
    };
    // The changes run in this order on one GUI and are never undone, so each is judged against the
    // state the previous row left behind. A row expecting a retrace must therefore really alter
    // its value: doubling a zero would change nothing.
    const Case cases[] = {
        {"max. interactions", [](AppState& a) { a.traceSettings.maxInteractions += 1; }, true},
        {"drop fraction", [](AppState& a) { a.traceSettings.dropFraction *= 2; }, true},
        {"beyond board", [](AppState& a) { a.traceSettings.beyondBoard += 10; }, true},
        // Left out of the signature, a new limit would keep showing the old result.
        {"segment limit", [](AppState& a) { a.traceSettings.segmentLimit /= 2; }, true},
        {"interference", [](AppState& a) { a.interference = !a.interference; }, true},
        {"element moved", [](AppState& a) { a.bench.elements[0].x += 1; }, true},
        {"board size", [](AppState& a) { a.bench.boardDepth += 1; }, true},
        {"selection", [](AppState& a) { a.selectedId = a.bench.elements[0].id; }, false},
        {"zoom", [](AppState& a) { a.view.pixelsPerMm *= 2; }, false},
        {"ray brightness", [](AppState& a) { a.rayBrightness = 0.9f; }, false},
        {"display switches", [](AppState& a) { a.showRays = a.showHoles = false; }, false},
        {"units", [](AppState& a) { a.inchUnits = false; }, false},
    };
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    // Uses up the first trace, so that the first row is measured against a settled signature.
    gui.frame();
    for (const Case& c : cases) EXPECT_EQ(retracesAfter(gui, c.change), c.retraces) << c.what;
}

// Every panel of a frame formats in the current unit and lines its values
// up at the scaled label column, not only those drawn after the canvas.
TEST(Frame, ValueWidgetSettingsFollowTheStateBeforeThePanels) {
    HeadlessGui gui(1.5f);
    adoptBench(gui.app, buildExample(0));
    gui.app.inchUnits = false;
    gui.frame();
    EXPECT_FALSE(lengthUnitsInches());
    // 225 is a 150 px column at the 1.5 scale.
    EXPECT_FLOAT_EQ(labelColumn(), 225);
    gui.app.inchUnits = true;
    gui.frame();
    EXPECT_TRUE(lengthUnitsInches());
}

TEST(Frame, IdleFramesRecordNoHistory) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(1));
    // Adopting the bench accounts for the single entry; repeated frames with an unchanged bench
    // must not add to it.
    for (int i = 0; i < 3; i++) gui.frame();
    EXPECT_EQ(gui.app.history.size(), 1u);
    // The bench is edited directly, without telling the history, so the frame itself has to notice
    // the difference and record it.
    gui.app.bench.elements[0].y += 5;
    gui.frame();
    EXPECT_EQ(gui.app.history.size(), 2u);
}

TEST(Frame, HistoryWaitsForTheMouseButton) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    gui.frame();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(760, 400);
    io.MouseDown[0] = true;
    for (int i = 0; i < 5; i++) {
        gui.app.bench.elements[0].x += 2;  // a drag in progress
        gui.frame();
    }
    // Checked before the release: five moves of 2, 10 in all, have been drawn, yet nothing is
    // recorded while the button is down.
    EXPECT_EQ(gui.app.history.size(), 1u);
    io.MouseDown[0] = false;
    gui.frame();
    EXPECT_EQ(gui.app.history.size(), 2u) << "the whole drag is one entry";
}

TEST(Layout, DefaultShares) {
    struct Case {
        float width, scale, left, right;
    };
    // Left is 262 px times the scale over the width, right is 370 px times the scale over what the
    // left leaves. At 1520 and scale 1 that is 262 / 1520 = 0.172 and 370 / 1258 = 0.294.
    const Case cases[] = {
        {1520, 1.0f, 262.0f / 1520, 370.0f / (1520 - 262)},
        {1520, 1.5f, 393.0f / 1520, 0.45f},  // 555 / 1127 is above the 0.45 cap
        {400, 1.0f, 0.3f, 370.0f / (600 - 262)},  // narrow work areas count as 600 px
        {3000, 1.0f, 262.0f / 3000, 370.0f / (3000 - 262)},
    };
    for (const Case& c : cases) {
        const LayoutRatios r = defaultLayoutRatios(c.width, c.scale);
        // The caps are applied to the expected values too, so a row may hold the raw quotient: the
        // 400 px row gives 370 / 338 = 1.09 on the right, which is compared as 0.45.
        EXPECT_FLOAT_EQ(r.left, std::min(c.left, 0.3f)) << c.width << " @" << c.scale;
        EXPECT_FLOAT_EQ(r.right, std::min(c.right, 0.45f)) << c.width << " @" << c.scale;
        EXPECT_FLOAT_EQ(r.bottom, 0.3f);
    }
}

TEST(Layout, TilesCoverTheAreaWithoutOverlap) {
    const TileRect area{0, 20, 1000, 600};
    // Two vertical borders of 2 px leave 996 of the 1000 px for the three columns, and the one
    // horizontal border leaves 598 of the 600 px height for the right column. The left tile is
    // thus about 199 px wide and the lower right one about 179 px high. The area starts at y = 20,
    // so its bottom edge is 620.
    const TileLayout t = computeTiles(area, {0.2f, 0.4f, 0.3f}, 2);
    EXPECT_FLOAT_EQ(t.left.x, 0);
    EXPECT_FLOAT_EQ(t.centre.x, t.left.w + 2);
    EXPECT_FLOAT_EQ(t.rightTop.x + t.rightTop.w, 1000);
    EXPECT_FLOAT_EQ(t.rightTop.x, t.centre.x + t.centre.w + 2);
    EXPECT_FLOAT_EQ(t.rightBottom.y, t.rightTop.y + t.rightTop.h + 2);
    EXPECT_FLOAT_EQ(t.rightBottom.y + t.rightBottom.h, 620);
    EXPECT_NEAR(t.left.w, 0.2f * 996, 1);
    EXPECT_NEAR(t.rightBottom.h, 0.3f * 598, 1);
}

TEST(Layout, FirstFrameSettlesSharesAndResetRestoresThem) {
    HeadlessGui gui(1.5f);
    adoptBench(gui.app, buildExample(0));
    // Cleared so that the check below proves the frame itself raised the count; the same is done
    // before the reset.
    gui.app.fitFramesLeft = 0;
    gui.frame();
    const LayoutRatios d = defaultLayoutRatios(1520, 1.5f);
    EXPECT_FLOAT_EQ(gui.app.layoutLeft, d.left);
    EXPECT_FLOAT_EQ(gui.app.layoutRight, d.right);
    EXPECT_FLOAT_EQ(gui.app.layoutBottom, d.bottom);
    EXPECT_GE(gui.app.fitFramesLeft, 3);

    gui.app.layoutLeft = 0.1f;
    gui.app.layoutBottom = 0.6f;
    gui.app.fitFramesLeft = 0;
    gui.frame();
    EXPECT_FLOAT_EQ(gui.app.layoutLeft, 0.1f) << "settled shares stay";
    gui.app.resetLayoutRequested = true;
    gui.frame();
    // The frame consumes the request. Left standing, it would undo later border drags on each
    // frame.
    EXPECT_FALSE(gui.app.resetLayoutRequested);
    EXPECT_FLOAT_EQ(gui.app.layoutLeft, d.left);
    EXPECT_FLOAT_EQ(gui.app.layoutBottom, 0.3f);
    EXPECT_GE(gui.app.fitFramesLeft, 3) << "4 again, less the canvas frame that followed";

    // The panels sit where the shares say, at 1.5x between 2x1.5 px borders.
    ImGuiWindow* elements = ImGui::FindWindowByName("Elements");
    ASSERT_NE(elements, nullptr);
    // At scale 1.5 the left share is 393 / 1520 = 0.2586, and of the 1514 px between the borders
    // that is about 391 px.
    EXPECT_NEAR(elements->Size.x, d.left * (1520 - 2 * 3), 1);
}

TEST(Layout, DraggingABorderMovesTheShare) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    gui.frame();
    ImGuiWindow* elements = ImGui::FindWindowByName("Elements");
    ASSERT_NE(elements, nullptr);
    // One pixel beyond the panel's right edge is the middle of the 2 px border.
    const float borderX = elements->Pos.x + elements->Size.x + 1;
    const float y = elements->Pos.y + 300;
    const float before = gui.app.layoutLeft;

    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(borderX, y);
    // The pointer rests on the border for one frame before the press, so the button goes down on
    // something already hovered.
    gui.frame();
    io.MouseDown[0] = true;
    gui.frame();
    for (int i = 1; i <= 5; i++) {
        io.MousePos = ImVec2(borderX + 20 * i, y);
        gui.frame();
    }
    io.MouseDown[0] = false;
    gui.frame();
    // Shares refer to the width without the two borders, 1516 px here, so five steps of 20 px must
    // add 100 px to the left share's width.
    EXPECT_NEAR(gui.app.layoutLeft * (1520 - 4), before * (1520 - 4) + 100, 2);
}

TEST(Layout, SharesPersistInTheSettingsText) {
    std::string ini;
    {
        // Each GUI lives in its own block, so the next one starts fresh and the text is all that
        // passes between them.
        HeadlessGui gui;
        gui.app.layoutLeft = 0.21f;
        gui.app.layoutRight = 0.33f;
        gui.app.layoutBottom = 0.44f;
        // The library returns a pointer into a buffer its context owns; the string copies it
        // before the GUI goes away.
        ini = ImGui::SaveIniSettingsToMemory();
    }
    EXPECT_NE(ini.find("[Lumestack][Tiles]"), std::string::npos) << ini;
    {
        HeadlessGui gui;
        ImGui::LoadIniSettingsFromMemory(ini.c_str());
        // Loading fills the shares at once, with no frame drawn in between.
        EXPECT_FLOAT_EQ(gui.app.layoutLeft, 0.21f);
        EXPECT_FLOAT_EQ(gui.app.layoutRight, 0.33f);
        EXPECT_FLOAT_EQ(gui.app.layoutBottom, 0.44f);
    }
    {
        // Damaged shares fall back to the defaults on the first frame.
        HeadlessGui gui;
        // One value too large, one negative, and a nan, which compares false with every bound and
        // so needs a check that does not merely look for values outside the range.
        ImGui::LoadIniSettingsFromMemory("[Lumestack][Tiles]\nLeft=7\nRight=nan\nBottom=-1\n");
        // Zero stands for a share not settled yet, which the next frame replaces with its default.
        EXPECT_EQ(gui.app.layoutLeft, 0);
        EXPECT_EQ(gui.app.layoutRight, 0);
        EXPECT_EQ(gui.app.layoutBottom, 0);
        adoptBench(gui.app, buildExample(0));
        gui.frame();
        EXPECT_FLOAT_EQ(gui.app.layoutLeft, defaultLayoutRatios(1520, 1).left);
    }
}

TEST(Fonts, SizesFollowTheScale) {
    const FontSizes at1 = fontSizes(1.0f, false);
    EXPECT_EQ(at1.main, 15);
    EXPECT_EQ(at1.small, 13);  // 12.5 rounds away from zero
    EXPECT_EQ(at1.large, 18);
    const FontSizes at15 = fontSizes(1.5f, false);
    // 15 * 1.5 = 22.5 goes up to 23, where rounding halves to even would give 22; small is 12.5 *
    // 1.5 = 18.75, so 19.
    EXPECT_EQ(at15.main, 23);
    EXPECT_EQ(at15.small, 19);
    EXPECT_EQ(at15.large, 27);
    // With the flag set the main size starts from 13 instead of 15, the height the built-in font
    // has in the tests below.
    EXPECT_EQ(fontSizes(1.5f, true).main, 20);  // 19.5 rounds up
}

TEST(Fonts, LoadedAtScale) {
    HeadlessGui gui(1.5f);
    // Without the file all three fonts are the same one, so differing pointers show that the file
    // was loaded.
    ASSERT_NE(gui.app.fonts.main, gui.app.fonts.small) << "Roboto-Medium.ttf not found in " LUMESTACK_DEFAULT_FONTS_DIR;
    EXPECT_EQ(gui.app.fonts.main->FontSize, 23);
    EXPECT_EQ(gui.app.fonts.small->FontSize, 19);
    EXPECT_EQ(gui.app.fonts.large->FontSize, 27);
    // The library draws with the first font in the atlas unless told otherwise, so the main font
    // has to be added before the others.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], gui.app.fonts.main) << "the first font is the default";
    // The degree sign, micro sign, lambda and the prime are in the atlas.
    for (ImWchar c : {ImWchar(0xB0), ImWchar(0xB5), ImWchar(0x3BB), ImWchar(0x2032)})
        EXPECT_NE(gui.app.fonts.main->FindGlyphNoFallback(c), nullptr) << c;
}

TEST(Fonts, BuiltInFontWithoutTheFile) {
    HeadlessGui gui(1.0f, "/nonexistent-fonts-folder");
    // The fallback is one font shared by all three roles, and a whole frame must still draw with
    // it.
    EXPECT_EQ(gui.app.fonts.main, gui.app.fonts.small);
    EXPECT_EQ(gui.app.fonts.main, gui.app.fonts.large);
    EXPECT_EQ(gui.app.fonts.main->FontSize, 13);
    adoptBench(gui.app, buildExample(0));
    gui.frame();
}

TEST(Fonts, DamagedFontFileGivesTheBuiltInFont) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("lumestack_fonts_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string real;
    {
        std::ifstream in(LUMESTACK_DEFAULT_FONTS_DIR "/Roboto-Medium.ttf", std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure the font was read and that the 2000 byte piece below is a real truncation.
    ASSERT_GT(real.size(), 4096u);
    // The 12 byte piece is just the file header and ends where the first table record would begin.
    const std::string contents[] = {"", "not a font at all", real.substr(0, 2000), real.substr(0, 12)};
    for (const std::string& bytes : contents) {
        {
            // Opening replaces the previous contents, and the inner block closes the stream so
            // that the bytes are on disk before the GUI reads them.
            std::ofstream out(dir / "Roboto-Medium.ttf", std::ios::binary);
            out << bytes;
        }
        HeadlessGui gui(1.0f, dir.c_str());
        EXPECT_EQ(gui.app.fonts.main, gui.app.fonts.large) << bytes.size() << " bytes";
        EXPECT_EQ(gui.app.fonts.main->FontSize, 13);
        gui.frame();
    }
    fs::remove_all(dir);
}

TEST(StatusBar, RightTextNamesTheSelection) {
    AppState app;
    Bench bench;
    Element e;
    // 25.4 and 50.8 mm are exactly 1 and 2 inches.
    e.x = 25.4;
    e.y = 50.8;
    addElement(bench, e);
    adoptBench(app, bench);
    EXPECT_EQ(statusRightText(app), "Ready");
    // The id comes from the local bench, so this relies on adoption keeping element ids.
    app.selectedId = bench.elements[0].id;
    app.statusMessage = "Undo";
    EXPECT_EQ(statusRightText(app), "Mirror 1   " + formatLength(25.4, true) + ", " + formatLength(50.8, true) +
                                        "   |   Undo");
    app.inchUnits = false;
    EXPECT_NE(statusRightText(app).find(formatLength(50.8, false)), std::string::npos);
}

TEST(MenuBar, RightTextShowsTheSavedFile) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    // A bench that was never saved has no path, so the separator is left out as well.
    EXPECT_EQ(menuBarRightText(gui.app), "Corvane");
    gui.frame();

    const std::string path =
        (std::filesystem::temp_directory_path() / ("lumestack_menu_" + std::to_string(::getpid()) + ".gwl")).string();
    // A successful save makes the path the document's own, which the menu bar then puts in front.
    ASSERT_TRUE(saveDocumentAs(gui.app, path));
    EXPECT_EQ(menuBarRightText(gui.app), path + "   |   Corvane");
    gui.frame();
    std::filesystem::remove(path);
}

TEST(HelpWindows, OpenAndCloseWithoutTrouble) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));
    gui.app.showControls = true;
    gui.app.showAbout = true;
    gui.frame();
    gui.frame();
    ImGuiWindow* about = ImGui::FindWindowByName("About Lumestack");
    ASSERT_NE(about, nullptr);
    EXPECT_FLOAT_EQ(about->Size.x, 460);
    EXPECT_NE(ImGui::FindWindowByName("Controls and shortcuts"), nullptr);
}
