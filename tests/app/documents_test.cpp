// Document commands and the file dialogs: open and save with their failure
// rules, the native save name rule, the spawned dialog program (a fake
// zenity on a private PATH) and the fallback text dialogs driven headless.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <imgui.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/file_dialogs.h"
#include "examples/examples.h"
#include "layout/layout_file.h"

namespace fs = std::filesystem;

namespace {

// Returns the raw bytes. A file that cannot be opened gives an empty string, not an error, so a
// comparison with expected text fails by itself.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the file is complete on disk when
// this returns. Existing content is replaced.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sets an environment variable for the test's lifetime and restores it.
class ScopedEnv {
public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // not survive setenv. A null value removes the variable for the lifetime of the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    // Empty when the variable did not exist before. The destructor then removes it instead of
    // leaving it set to an empty string, which programs can tell apart.
    std::optional<std::string> old_;
};

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder. The
        // removal below clears what an aborted run with the same id may have left.
        dir = fs::temp_directory_path() / ("lumestack_documents_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        adoptBench(app, buildExample(0));
    }
    void TearDown() override { fs::remove_all(dir); }

    // A stand-in for zenity: records its arguments one per line in args.txt,
    // prints `reply` and exits with `status`; uses shell built-ins only.
    void fakeZenity(const std::string& reply, int status) {
        // The script empties args.txt each time it starts, so the file describes the latest run
        // only, and its absence means the script never ran. The reply is placed between single
        // quotes in the script and so must not contain one.
        fs::path script = dir / "bin" / "zenity";
        std::ofstream out(script);
        out << "#!/bin/sh\n: > '" << (dir / "args.txt").string() << "'\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << (dir / "args.txt").string() << "'; done\n"
            << "printf '%s' '" << reply << "'\nexit " << status << "\n";
        // The script has to be flushed and closed before it is started: Linux refuses to execute a
        // file that is still open for writing.
        out.close();
        fs::permissions(script, fs::perms::owner_all);
    }

    // One entry for each line, without the program's own path, since the script records only "$@".
    // An argument containing a line break would appear as two entries.
    std::vector<std::string> recordedArgs() {
        std::vector<std::string> lines;
        std::istringstream in(readFile(dir / "args.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    AppState app;
    fs::path dir;
};

TEST_F(DocumentsTest, FailedOpenKeepsBenchHistoryAndFile) {
    writeFile(dir / "notes.txt", "hello\n");
    app.currentFile = "kept.gwl";
    // The serialized layout serves as the comparison value for the whole bench, so a change to
    // anything that is saved would show.
    const std::string before = writeLayout(app.bench);
    const auto history = app.history;

    struct Case {
        std::string path;
        std::string message;
    };
    const std::string missing = (dir / "missing.gwl").string();
    // One file opens but is not a layout, the other does not exist. The two give different
    // messages but must leave the same state untouched.
    for (const Case& c : {Case{(dir / "notes.txt").string(), "Not a Lumestack layout file."},
                          Case{missing, "Could not open " + missing}}) {
        EXPECT_FALSE(openDocumentFile(app, c.path));
        EXPECT_EQ(app.statusMessage, c.message);
        EXPECT_EQ(writeLayout(app.bench), before);
        EXPECT_EQ(app.history, history);
        EXPECT_EQ(app.currentFile, "kept.gwl");
    }
}

TEST_F(DocumentsTest, OpenAdoptsTheFileAndRestartsHistory) {
    Bench other = buildExample(2);
    ASSERT_TRUE(saveLayoutFile(other, (dir / "other.gwl").string()));
    // The extra history entry, the index of 1 and the cleared fit flag all differ from what
    // opening must produce, so the checks below cannot pass on leftover state.
    app.history.push_back("an older edit");
    app.historyIndex = 1;
    app.fitRequested = false;

    const std::string path = (dir / "other.gwl").string();
    ASSERT_TRUE(openDocumentFile(app, path));
    EXPECT_EQ(writeLayout(app.bench), writeLayout(other));
    EXPECT_EQ(app.currentFile, path);
    EXPECT_EQ(app.statusMessage, "Opened " + path);
    ASSERT_EQ(app.history.size(), 1u);
    EXPECT_EQ(app.historyIndex, 0);
    EXPECT_TRUE(app.fitRequested);
}

TEST_F(DocumentsTest, SaveAsksForANameUntilThereIsAFile) {
    loadExampleDocument(app, 3);
    EXPECT_EQ(app.statusMessage, std::string("Loaded example: ") + exampleName(3));
    EXPECT_TRUE(app.currentFile.empty());

    saveDocument(app, false);
    // Request 2 means save and 1 means open, in both dialog fields. With native dialogs not marked
    // as available, the request goes to the text dialog.
    EXPECT_EQ(app.fallbackDialog, 2);
    // The test clears the request by hand because no dialog code runs here to consume it.
    app.fallbackDialog = 0;
    app.nativeDialogsAvailable = true;
    saveDocument(app, false);
    EXPECT_EQ(app.nativeDialog, 2);
    app.nativeDialog = 0;

    const std::string path = (dir / "bench.gwl").string();
    ASSERT_TRUE(saveDocumentAs(app, path));
    EXPECT_EQ(app.currentFile, path);
    EXPECT_EQ(app.statusMessage, "Saved " + path);

    // Now Save writes straight to the file; Save as still asks.
    app.bench.boardWidth = 30;
    // The board width was changed just before, so the file on disk differs from the bench until
    // this call writes it.
    saveDocument(app, false);
    EXPECT_EQ(app.nativeDialog, 0);
    EXPECT_EQ(readFile(path), writeLayout(app.bench));
    saveDocument(app, true);
    EXPECT_EQ(app.nativeDialog, 2);
}

TEST_F(DocumentsTest, FailedSaveKeepsTheOldFileAndCurrentFile) {
    const std::string good = (dir / "good.gwl").string();
    ASSERT_TRUE(saveDocumentAs(app, good));
    const std::string saved = readFile(good);
    // The bench now differs from the saved file, so a stray write to good.gwl would show in the
    // last check.
    app.bench.boardDepth = 40;

    const std::string bad = (dir / "no such folder" / "x.gwl").string();
    EXPECT_FALSE(saveDocumentAs(app, bad));
    EXPECT_EQ(app.statusMessage, "Could not write " + bad);
    EXPECT_EQ(app.currentFile, good);

    // A folder standing where the file should go cannot be replaced either.
    fs::create_directories(dir / "taken.gwl");
    // Setting the current file directly makes Save go straight to writing, without asking for a
    // name first.
    app.currentFile = (dir / "taken.gwl").string();
    saveDocument(app, false);
    EXPECT_EQ(app.statusMessage, "Could not write " + app.currentFile);
    EXPECT_EQ(app.currentFile, (dir / "taken.gwl").string());
    EXPECT_TRUE(fs::is_directory(dir / "taken.gwl"));
    EXPECT_EQ(readFile(good), saved);
}

// Only the part after the last slash or backslash is searched for a dot: "my.folder/bench" gains
// the extension although its folder has a dot. A leading dot counts, so ".hidden" stays, and an
// empty name after "folder/" becomes ".gwl".
TEST(LayoutExtension, AddedOnlyWhenTheFileNameHasNoDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"bench", "bench.gwl"},
        {"bench.txt", "bench.txt"},
        {"my.folder/bench", "my.folder/bench.gwl"},
        {"my.folder\\bench", "my.folder\\bench.gwl"},
        {"/home/u/a.b/bench.gwl", "/home/u/a.b/bench.gwl"},
        {"folder/", "folder/.gwl"},
        {".hidden", ".hidden"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(withLayoutExtension(in), out) << in;
}

TEST_F(DocumentsTest, NativeSaveAppliesTheExtensionRuleAndShowsTheLayoutFilter) {
    // PATH holds nothing but the private folder, so an installed dialog program cannot be picked
    // up instead of the fake one.
    ScopedEnv path("PATH", (dir / "bin").c_str());
    ScopedEnv display("DISPLAY", ":97");
    // The reply has no extension, yet the file checked below is bench.gwl, which shows that the
    // name rule is applied to the dialog's answer.
    fakeZenity((dir / "bench").string(), 0);
    ASSERT_TRUE(nativeFileDialogsAvailable());
    app.nativeDialog = 2;
    runNativeDialogStep(app);
    EXPECT_EQ(app.nativeDialog, 0);
    const std::string written = (dir / "bench.gwl").string();
    EXPECT_EQ(readFile(written), writeLayout(app.bench));
    EXPECT_EQ(app.currentFile, written);
    EXPECT_EQ(app.statusMessage, "Saved " + written);
    // The whole list is compared, so order matters too. No file is current yet, hence the
    // suggested name layout.gwl.
    EXPECT_EQ(recordedArgs(), (std::vector<std::string>{"--file-selection", "--title=Save Lumestack layout",
                                                          "--save", "--confirm-overwrite",
                                                          "--filename=layout.gwl",
                                                          "--file-filter=Lumestack layout (*.gwl) | *.gwl"}));

    // The next dialog offers the current file; the open dialog has no --save.
    fakeZenity((dir / "bench.gwl").string(), 0);
    // Taken before the width changes to 50. The bench can match this text again only if the file
    // was really read back.
    const std::string saved = writeLayout(app.bench);
    app.bench.boardWidth = 50;
    app.nativeDialog = 1;
    runNativeDialogStep(app);
    EXPECT_EQ(writeLayout(app.bench), saved);
    EXPECT_EQ(app.statusMessage, "Opened " + written);
    std::vector<std::string> args = recordedArgs();
    // Stops the test here if the list is too short, as the indexing below would otherwise read
    // past its end.
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], "--title=Open Lumestack layout");
    // The file name follows the title directly, in the place where the save dialog had --save and
    // --confirm-overwrite.
    EXPECT_EQ(args[2], "--filename=" + written);
}

TEST_F(DocumentsTest, CancelledNativeDialogChangesNothing) {
    ScopedEnv path("PATH", (dir / "bin").c_str());
    ScopedEnv display("DISPLAY", ":97");
    struct Case {
        const char* what;
        std::string reply;
        int status;
    };
    // Either sign alone counts as cancelling: a failing exit status even though a path was
    // printed, or success with no output.
    for (const Case& c : {Case{"exit 1", (dir / "x.gwl").string(), 1}, Case{"no output", "", 0}}) {
        fakeZenity(c.reply, c.status);
        for (int request : {1, 2}) {
            // Reset in every round, so a message left by one request cannot hide or fake the
            // result of the next.
            app.statusMessage = "Ready";
            app.nativeDialog = request;
            runNativeDialogStep(app);
            EXPECT_EQ(app.nativeDialog, 0) << c.what;
            EXPECT_EQ(app.statusMessage, "Ready") << c.what;
            EXPECT_TRUE(app.currentFile.empty()) << c.what;
            EXPECT_FALSE(fs::exists(dir / "x.gwl")) << c.what;
        }
    }
}

TEST_F(DocumentsTest, NativeRequestFallsBackToTheTextDialogWhenNoDialogCanBeShown) {
    ScopedEnv path("PATH", (dir / "bin").c_str());
    // Both display variables are removed, so the outcome does not depend on the desktop the tests
    // run on. A runnable zenity is still on PATH, which leaves the missing display as the reason
    // for the fallback.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    fakeZenity((dir / "x.gwl").string(), 0);
    app.nativeDialog = 2;
    runNativeDialogStep(app);
    EXPECT_EQ(app.nativeDialog, 0);
    EXPECT_EQ(app.fallbackDialog, 2);
    // The fake creates this file as its first step, so its absence proves that it was never
    // started.
    EXPECT_FALSE(fs::exists(dir / "args.txt"));
}

TEST_F(DocumentsTest, DialogProgramArgumentsAndOutputPassVerbatimWithoutAShell) {
    // Echoes its second argument back, as a dialog would print the choice.
    fs::path echo = dir / "bin" / "echo-arg";
    writeFile(echo, "#!/bin/sh\nprintf '%s\\n' \"$2\"\n");
    fs::permissions(echo, fs::perms::owner_all);

    const std::string marker = (dir / "ran").string();
    // Mixes both kinds of quotes, two forms of command substitution and a variable. If a shell
    // evaluated the text, touch would create the marker file and the echoed path would differ.
    const std::string nasty = dir.string() + "/my \"layout\" 'v2' $(touch " + marker + ") `touch " + marker +
                              "`; $HOME.gwl";
    // The script sees "--x" as $1 and the path as $2, and its own quoting prints $2 unexpanded.
    std::optional<std::string> got = runDialogProgram({echo.string(), "--x", nasty});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, nasty);
    EXPECT_FALSE(fs::exists(marker));

    // Only one trailing line break is removed.
    got = runDialogProgram({echo.string(), "--x", "two\n"});
    ASSERT_TRUE(got.has_value());
    // The script adds its own line break, so the raw output is "two" with two breaks. One is
    // removed and the one belonging to the argument stays.
    EXPECT_EQ(*got, "two\n");

    // A program that cannot be started and an empty argument list both give no value, which
    // callers can tell from an empty answer.
    EXPECT_FALSE(runDialogProgram({(dir / "bin" / "absent").string()}).has_value());
    EXPECT_FALSE(runDialogProgram({}).has_value());
    // Every child has been waited for.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means the process has no children left, running or finished. A child still running
    // would have made waitpid return 0, and an unreaped one its process id.
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(DocumentsTest, DialogProgramIsFoundOnlyWithADisplayAndAnExecutable) {
    // The search has to get past two empty entries and a folder that is never created before it
    // reaches bin.
    ScopedEnv path("PATH", ("::" + (dir / "empty").string() + ":" + (dir / "bin").string()).c_str());
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);

    // A non-executable zenity and a folder called kdialog do not count.
    writeFile(dir / "bin" / "zenity", "#!/bin/sh\n");
    fs::permissions(dir / "bin" / "zenity", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(dir / "bin" / "kdialog");
    // A display is needed from here on, otherwise the empty result below would be due to its
    // absence and not to the unusable files. The guard above still restores the old value at the
    // end.
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_EQ(findDialogProgram(), "");

    // The folder has to go first, since a file cannot be created under the same name.
    fs::remove(dir / "bin" / "kdialog");
    writeFile(dir / "bin" / "kdialog", "#!/bin/sh\n");
    fs::permissions(dir / "bin" / "kdialog", fs::perms::owner_all);
    EXPECT_EQ(findDialogProgram(), (dir / "bin" / "kdialog").string());
    fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
    // With both programs runnable in the same folder, zenity is preferred to kdialog.
    EXPECT_EQ(findDialogProgram(), (dir / "bin" / "zenity").string());

    // Both programs stay runnable, so only the missing display can make the answer false.
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(nativeFileDialogsAvailable());
}

TEST(DialogArguments, KdialogGetsTitleStartPathAndFilter) {
    FileDialogRequest request{"Save Lumestack layout", "layout.gwl", "*.gwl", "Lumestack layout (*.gwl)", true};
    // The description is passed whole as the filter, and the separate "*.gwl" pattern does not
    // appear in the list.
    EXPECT_EQ(dialogArguments("/usr/bin/kdialog", request),
              (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Save Lumestack layout",
                                        "--getsavefilename", "layout.gwl", "Lumestack layout (*.gwl)"}));
    request.save = false;
    EXPECT_EQ(dialogArguments("/usr/bin/kdialog", request)[3], "--getopenfilename");
    // A start path that looks like an option stays a path.
    request.defaultPath = "--help.gwl";
    // The "./" in front names the same file but no longer begins with a dash, so kdialog cannot
    // read it as an option.
    EXPECT_EQ(dialogArguments("/usr/bin/kdialog", request)[4], "./--help.gwl");
}

// The fallback dialogs in a GUI context without a window.
class FallbackDialogTest : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a name ImGui neither loads nor writes its settings file, so runs do not
        // influence each other through saved window state.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.f / 60;
        // These numbers are indices into io.KeysDown. The tests pass 257 and 256 to frame
        // directly, so they must stay in step with this map.
        io.KeyMap[ImGuiKey_Enter] = 257;
        io.KeyMap[ImGuiKey_Escape] = 256;
        io.KeyMap[ImGuiKey_LeftArrow] = 263;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Called for its side effect of building the font atlas, which ImGui needs before the
        // first NewFrame. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override {
        // The reverse of SetUp: the GUI context goes first, then the base class removes the
        // folder.
        ImGui::DestroyContext();
        DocumentsTest::TearDown();
    }

    // One frame with the given key held; returns whether `popup` is open after it.
    bool frame(const char* popup, int key = -1) {
        ImGuiIO& io = ImGui::GetIO();
        // Clearing all keys first means a key is held for just the one frame that names it, and
        // the next call without it acts as the release.
        std::memset(io.KeysDown, 0, sizeof io.KeysDown);
        if (key >= 0) io.KeysDown[key] = true;
        ImGui::NewFrame();
        drawFileDialogs(app);
        // Asked before Render, because ImGui forms the popup's id from the current window, which
        // exists only inside a frame.
        bool open = ImGui::IsPopupOpen(popup);
        ImGui::Render();
        return open;
    }

    // Opens the dialog, lets the field take focus, and presses Enter.
    bool confirmWithEnter(int request, const char* popup) {
        app.fallbackDialog = request;
        for (int i = 0; i < 3; ++i) frame(popup);
        frame(popup, 257);
        // The result comes from one more frame with Enter released, after the dialog has handled
        // the key.
        return frame(popup);
    }
};

TEST_F(FallbackDialogTest, SaveWritesExactlyTheTypedPath) {
    const std::string typed = (dir / "bench").string();
    std::snprintf(app.pathBuffer, sizeof app.pathBuffer, "%s", typed.c_str());
    EXPECT_FALSE(confirmWithEnter(2, "Save layout"));
    EXPECT_EQ(app.fallbackDialog, 0);
    EXPECT_EQ(readFile(typed), writeLayout(app.bench));
    // Unlike the native save dialog, the text dialog adds no extension.
    EXPECT_FALSE(fs::exists(typed + ".gwl"));
    EXPECT_EQ(app.currentFile, typed);
    EXPECT_EQ(app.statusMessage, "Saved " + typed);
}

TEST_F(FallbackDialogTest, EmptyPathKeepsTheDialogOpenUntilEscape) {
    app.pathBuffer[0] = '\0';
    // Enter on an empty path is ignored: the popup stays open and the unchanged status shows that
    // no save was tried.
    EXPECT_TRUE(confirmWithEnter(2, "Save layout"));
    EXPECT_EQ(app.statusMessage, "Ready");
    frame("Save layout", 256);
    EXPECT_FALSE(frame("Save layout"));
    EXPECT_EQ(app.statusMessage, "Ready");
}

// Every opening selects the whole path, so typing replaces it, whatever the
// field was left like by the opening before (edited, cursor moved, cancelled).
TEST_F(FallbackDialogTest, TypingReplacesThePathAtEveryOpening) {
    auto type = [&](const char* text) {
        // The characters wait in ImGui's input queue until the frame run next hands them to the
        // active field, so the text arrives in one go.
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frame("Save layout");
    };
    std::snprintf(app.pathBuffer, sizeof app.pathBuffer, "%s", "layout.gwl");
    // Three different texts, so anything one round leaves in the field would show in the next
    // comparison.
    for (const char* typed : {"files/a", "files/b", "c.gwl"}) {
        app.fallbackDialog = 2;
        for (int i = 0; i < 3; ++i) frame("Save layout");
        type(typed);
        EXPECT_EQ(std::string(app.pathBuffer), typed);
        // Move the cursor into the text, then cancel with Esc.
        frame("Save layout", ImGui::GetIO().KeyMap[ImGuiKey_LeftArrow]);
        frame("Save layout", 256);
        ASSERT_FALSE(frame("Save layout"));
    }
}

TEST_F(FallbackDialogTest, OpenFailureClosesTheDialogAndReportsIt) {
    writeFile(dir / "notes.txt", "hello\n");
    // The current file replaces whatever the buffer held when a dialog is requested.
    app.currentFile = (dir / "notes.txt").string();
    std::snprintf(app.pathBuffer, sizeof app.pathBuffer, "%s", "stale.gwl");
    const std::string before = writeLayout(app.bench);
    // A path that fails to open still closes the dialog, in contrast to an empty one; the failure
    // is reported only through the status message.
    EXPECT_FALSE(confirmWithEnter(1, "Open layout"));
    EXPECT_EQ(std::string(app.pathBuffer), app.currentFile);
    EXPECT_EQ(app.statusMessage, "Not a Lumestack layout file.");
    EXPECT_EQ(writeLayout(app.bench), before);
}

}  // namespace
