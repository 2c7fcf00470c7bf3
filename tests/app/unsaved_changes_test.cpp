// Unsaved work through the frame driver: what counts as a change (the
// layout text against the one last read or written), the question before
// New bench, Open, an example and Quit with each answer, and how the menu
// bar and the window title show the document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/menus.h"
#include "app/unsaved_changes.h"
#include "examples/examples.h"
#include "headless_gui.h"
#include "layout/layout_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuestion = "Discard unsaved changes?";

// Between frames: whether the popup window of that name is open.
bool popupOpen(const char* name) {
    for (const ImGuiPopupData& p : GImGui->OpenPopupStack)
        if (p.Window && std::strcmp(p.Window->Name, name) == 0) return true;
    return false;
}

// One pixel per character (UTF-8 continuation bytes take none).
float perCharacter(std::string_view text) {
    float n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class UnsavedChanges : public ::testing::Test {
public:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lumestack_unsaved_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        adoptBench(app(), buildExample(0));
        gui.frame();
    }
    void TearDown() override { fs::remove_all(dir); }

    AppState& app() { return gui.app; }
    void edit() {
        app().bench.elements[0].x += 25.4;
        gui.frame();
    }
    bool questionOpen() { return popupOpen(kQuestion); }

    // Clicks a button of the question, found by moving the pointer down the
    // column of the first button and then across by button widths.
    bool answer(const char* button) {
        ImGuiWindow* w = ImGui::FindWindowByName(kQuestion);
        if (!w || !w->Active) return false;
        const float step = 110 + ImGui::GetStyle().ItemSpacing.x;
        const int column = std::string(button) == "Save" ? 0 : std::string(button) == "Discard" ? 1 : 2;
        const ImGuiID saveId = w->GetID("Save");
        ImGuiIO& io = ImGui::GetIO();
        for (float y = w->Pos.y; y < w->Pos.y + w->Size.y; y += 2) {
            io.MousePos = ImVec2(w->Pos.x + w->WindowPadding.x + 55, y);
            gui.frame();
            if (GImGui->HoveredId != saveId) continue;
            io.MousePos.x += step * float(column);
            gui.frame();
            io.MouseDown[0] = true;
            gui.frame();
            io.MouseDown[0] = false;
            gui.frame();
            return true;
        }
        return false;
    }

    HeadlessGui gui;
    fs::path dir;
};

}  // namespace

// A change is a difference of the layout text from the one last opened,
// saved or adopted; the saved text is the written one.
TEST_F(UnsavedChanges, TheLastReadOrWrittenTextIsTheReference) {
    EXPECT_FALSE(hasUnsavedChanges(app())) << "a freshly adopted bench";
    edit();
    EXPECT_TRUE(hasUnsavedChanges(app()));
    undo(app());
    EXPECT_FALSE(hasUnsavedChanges(app())) << "undone back to the adopted text";
    redo(app());
    EXPECT_TRUE(hasUnsavedChanges(app()));

    // A display switch or the selection is not part of the layout.
    undo(app());
    app().showRays = false;
    app().selectedId = app().bench.elements[1].id;
    EXPECT_FALSE(hasUnsavedChanges(app()));

    edit();
    const fs::path file = dir / "bench.gwl";
    ASSERT_TRUE(saveDocumentAs(app(), file.string()));
    EXPECT_FALSE(hasUnsavedChanges(app()));
    EXPECT_TRUE(app().savedLayout == readFile(file)) << "the written text";
    edit();
    saveDocument(app(), false);
    EXPECT_FALSE(hasUnsavedChanges(app()));
    EXPECT_TRUE(app().savedLayout == readFile(file));

    // A failed save keeps the old reference.
    edit();
    EXPECT_FALSE(saveDocumentAs(app(), (dir / "no such folder" / "x.gwl").string()));
    EXPECT_TRUE(hasUnsavedChanges(app()));

    ASSERT_TRUE(openDocumentFile(app(), file.string()));
    EXPECT_FALSE(hasUnsavedChanges(app())) << "an opened file";
}

TEST_F(UnsavedChanges, AnUnchangedBenchAsksNothing) {
    gui.pressKey(GLFW_KEY_N, {.ctrl = true});
    EXPECT_FALSE(questionOpen());
    EXPECT_TRUE(app().bench.elements.empty());
    gui.frame([&] { runDocumentCommand(app(), DocumentCommand::LoadExample, 2); });
    gui.frame();
    EXPECT_FALSE(questionOpen());
    EXPECT_EQ(app().statusMessage, std::string("Loaded example: ") + exampleName(2));
    gui.frame([&] { runDocumentCommand(app(), DocumentCommand::Quit); });
    EXPECT_TRUE(app().quitRequested);
}

// Each command after an edit asks; Cancel (or Esc) keeps the bench and its
// history, Discard runs the command as it would have run without the
// question, Save writes the current file first.
TEST_F(UnsavedChanges, EachCommandAsksAndEachAnswerDoesWhatItSays) {
    struct Command {
        const char* name;
        std::function<void(UnsavedChanges&)> start;
        std::function<bool(AppState&)> ran;  // the command's effect is there
    };
    const Command commands[] = {
        {"Ctrl+N", [](UnsavedChanges& t) { t.gui.pressKey(GLFW_KEY_N, {.ctrl = true}); },
         [](AppState& a) { return a.bench.elements.empty() && a.statusMessage == "New empty bench"; }},
        {"Ctrl+O", [](UnsavedChanges& t) { t.gui.pressKey(GLFW_KEY_O, {.ctrl = true}); },
         [](AppState&) { return popupOpen("Open layout"); }},
        {"example", [](UnsavedChanges& t) { t.gui.frame([&] { runDocumentCommand(t.app(), DocumentCommand::LoadExample, 3); }); },
         [](AppState& a) { return a.statusMessage == std::string("Loaded example: ") + exampleName(3); }},
        {"Quit", [](UnsavedChanges& t) { t.gui.frame([&] { runDocumentCommand(t.app(), DocumentCommand::Quit); }); },
         [](AppState& a) { return a.quitRequested; }},
    };
    const fs::path file = dir / "mine.gwl";
    for (const Command& c : commands) {
        for (const char* reply : {"Cancel", "Esc", "Discard", "Save"}) {
            SCOPED_TRACE(std::string(c.name) + " / " + reply);
            adoptBench(app(), buildExample(1));
            app().currentFile = file.string();
            app().quitRequested = false;
            app().statusMessage = "Ready";
            gui.frame();
            edit();
            const std::string edited = writeLayout(app().bench);
            const size_t historySize = app().history.size();

            c.start(*this);
            gui.frame();
            ASSERT_TRUE(questionOpen());
            EXPECT_FALSE(c.ran(app())) << "nothing happens before the answer";
            if (std::string(reply) == "Esc") {
                gui.pressKey(GLFW_KEY_ESCAPE);
            } else {
                ASSERT_TRUE(answer(reply));
            }
            gui.frame();
            EXPECT_FALSE(questionOpen());

            if (std::string(reply) == "Cancel" || std::string(reply) == "Esc") {
                EXPECT_FALSE(c.ran(app()));
                EXPECT_TRUE(writeLayout(app().bench) == edited);
                EXPECT_EQ(app().history.size(), historySize) << "the undo history stays";
                EXPECT_TRUE(canUndo(app()));
            } else {
                EXPECT_TRUE(c.ran(app()));
            }
            if (std::string(reply) == "Save") {
                EXPECT_TRUE(readFile(file) == edited);
            }
            if (popupOpen("Open layout")) gui.pressKey(GLFW_KEY_ESCAPE);
            fs::remove(file);
        }
    }
}

// Without a file, Save goes through the save dialog; the command goes on
// only once the bench is written, and not at all when the dialog is cancelled.
TEST_F(UnsavedChanges, SaveWithoutAFileAsksForANameFirst) {
    const fs::path file = dir / "named.gwl";
    for (bool cancelTheDialog : {true, false}) {
        SCOPED_TRACE(cancelTheDialog ? "save dialog cancelled" : "saved");
        adoptBench(app(), buildExample(0));
        app().currentFile.clear();
        gui.frame();
        edit();
        const std::string edited = writeLayout(app().bench);
        gui.pressKey(GLFW_KEY_N, {.ctrl = true});
        ASSERT_TRUE(answer("Save"));
        gui.frame();
        ASSERT_TRUE(popupOpen("Save layout"));
        EXPECT_FALSE(app().bench.elements.empty()) << "still waiting for the save";
        if (cancelTheDialog) {
            gui.pressKey(GLFW_KEY_ESCAPE);
        } else {
            ImGui::GetIO().AddInputCharactersUTF8(file.string().c_str());  // replaces the selected path
            gui.frame();
            gui.pressKey(GLFW_KEY_ENTER);
        }
        gui.frame();
        gui.frame();
        EXPECT_FALSE(popupOpen("Save layout"));
        if (cancelTheDialog) {
            EXPECT_TRUE(writeLayout(app().bench) == edited) << "no new bench without a save";
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_TRUE(readFile(file) == edited);
            EXPECT_TRUE(app().bench.elements.empty()) << "the new bench after the save";
            EXPECT_EQ(app().statusMessage, "New empty bench");
        }
        // Nothing is left waiting: the next command behaves as usual.
        EXPECT_EQ(app().discardQuestion.command, DocumentCommand::None);
    }
}

// A save that fails keeps the bench: the command does not go on.
TEST_F(UnsavedChanges, AFailedSaveKeepsTheBench) {
    app().currentFile = (dir / "missing folder" / "x.gwl").string();
    edit();
    const std::string edited = writeLayout(app().bench);
    gui.pressKey(GLFW_KEY_N, {.ctrl = true});
    ASSERT_TRUE(answer("Save"));
    gui.frame();
    EXPECT_FALSE(questionOpen());
    EXPECT_TRUE(writeLayout(app().bench) == edited);
    EXPECT_EQ(app().statusMessage, "Could not write " + app().currentFile);
}

TEST_F(UnsavedChanges, MenuBarAndTitleMarkTheChangedDocument) {
    struct Case {
        const char* file;
        bool changed;
        const char* menu;
        const char* title;
    } cases[] = {
        {"", false, "Corvane", "Lumestack 1.0.0 - Corvane"},
        {"", true, "\xE2\x80\xA2 unsaved   |   Corvane", "Lumestack 1.0.0 - Corvane - \xE2\x80\xA2 unsaved"},
        {"/b/x.gwl", false, "/b/x.gwl   |   Corvane", "Lumestack 1.0.0 - Corvane - x.gwl"},
        {"/b/x.gwl", true, "\xE2\x80\xA2 /b/x.gwl   |   Corvane", "Lumestack 1.0.0 - Corvane - \xE2\x80\xA2 x.gwl"},
    };
    for (const Case& c : cases) {
        app().currentFile = c.file;
        app().unsavedChanges = c.changed;
        EXPECT_EQ(menuBarRightText(app()), c.menu);
        EXPECT_EQ(windowTitle(app()), c.title);
    }
    // The frame finds the change by itself.
    app().currentFile.clear();
    edit();
    EXPECT_TRUE(app().unsavedChanges);
}

// A path that does not fit loses folders from its start; the marker and the
// file name stay, and the maker's name goes only when even that is too wide.
TEST(MenuBarText, LongPathsAreShortenedFromTheLeft) {
    const TextWidthFn width = perCharacter;
    const std::string path = "/home/ann/benches/long name.gwl";  // 31
    const std::string maker = "   |   Corvane";                  // 14
    struct Case {
        float width;
        bool changed;
        std::string text;
    } cases[] = {
        {45, false, path + maker},
        {44, false, "\xE2\x80\xA6/ann/benches/long name.gwl" + maker},
        {40, false, "\xE2\x80\xA6/benches/long name.gwl" + maker},
        {29, false, "\xE2\x80\xA6/long name.gwl" + maker},
        {28, false, "\xE2\x80\xA6/ann/benches/long name.gwl"},
        {31, true, "\xE2\x80\xA2 \xE2\x80\xA6/long name.gwl" + maker},
        {15, false, "\xE2\x80\xA6/long name.gwl"},
        {12, false, "\xE2\x80\xA6ng name.gwl"},
        {8, false, "\xE2\x80\xA6" "ame.gwl"},
        {1, false, "\xE2\x80\xA6"},
        {0, false, ""},
    };
    AppState app;
    app.currentFile = path;
    for (const Case& c : cases) {
        app.unsavedChanges = c.changed;
        const std::string text = fitMenuBarRightText(app, c.width, width);
        EXPECT_EQ(text, c.text) << c.width;
        EXPECT_LE(width(text), c.width);
    }
    app.currentFile.clear();
    app.unsavedChanges = false;
    EXPECT_EQ(fitMenuBarRightText(app, 7, width), "Corvane");
    EXPECT_EQ(fitMenuBarRightText(app, 6, width), "");
}
