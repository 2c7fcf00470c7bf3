#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "examples/examples.h"
#include "layout/layout_file.h"
#include "layout/layout_fixture.h"
#include "model/catalogue.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, open to every user so
// that a save run as another user (below) can reach it.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "lumestack-save-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        ::chmod(path.c_str(), 0755);
    }
    ~TempFolder() {
        if (path.empty()) return;
        // Folders a test made read-only must be opened again to be removed.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(path, ec))
            if (entry.symlink_status(ec).type() == fs::file_type::directory)
                ::chmod(entry.path().c_str(), 0755);
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    long entries(const fs::path& folder) const {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    }
};

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A bench whose text is several kilobytes.
Bench largerBench() { return buildExample(0); }

// Root passes every file-mode check, so a read-only folder or file would
// mean nothing to a save run as root (and CI runs the tests as root). Such
// saves run as the user "nobody" instead, which the files are handed to.
uid_t saverUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

void handToSaver(const fs::path& path) {
    if (::geteuid() != 0) return;
    const uid_t uid = saverUid();
    if (::lchown(path.c_str(), uid, static_cast<gid_t>(-1)) != 0) ADD_FAILURE() << "chown " << path;
}

enum class ChildSave { Saved, Failed, Killed, NotRun };

struct ChildLimits {
    rlim_t fileSize = RLIM_INFINITY;  // RLIMIT_FSIZE for the child
    bool asUser = false;              // as root, save as "nobody"
};

// Saves in a child process, so that its size limit, its user and the
// signal dispositions stay there. SIGXFSZ has its default action (the
// process is killed) unless the save itself ignores it.
ChildSave saveInChild(const Bench& bench, const std::string& path, ChildLimits limits = {}) {
    const uid_t uid = saverUid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        if (limits.asUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        if (limits.fileSize != RLIM_INFINITY) {
            rlimit r {};
            ::getrlimit(RLIMIT_FSIZE, &r);
            r.rlim_cur = limits.fileSize;
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(3);
        }
        ::_exit(saveLayoutFile(bench, path) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return ChildSave::NotRun;
    if (WIFSIGNALED(status)) return ChildSave::Killed;
    if (!WIFEXITED(status)) return ChildSave::NotRun;
    switch (WEXITSTATUS(status)) {
    case 0: return ChildSave::Saved;
    case 1: return ChildSave::Failed;
    default: return ChildSave::NotRun;
    }
}

void PrintTo(ChildSave s, std::ostream* out) {
    switch (s) {
    case ChildSave::Saved: *out << "saved"; break;
    case ChildSave::Failed: *out << "failed"; break;
    case ChildSave::Killed: *out << "killed by a signal"; break;
    case ChildSave::NotRun: *out << "not run"; break;
    }
}

}  // namespace

TEST(LayoutFileSave, SaveAndLoad) {
    TempFolder tmp;
    const std::string path = tmp.file("bench.gwl");
    const Bench b = laserBench();
    ASSERT_TRUE(saveLayoutFile(b, path));
    EXPECT_EQ(slurp(path), writeLayout(b));
    Bench loaded;
    std::string error;
    ASSERT_TRUE(loadLayoutFile(path, loaded, &error)) << error;
    EXPECT_EQ(writeLayout(loaded), writeLayout(b));

    // Saving again replaces the file, keeps its mode and leaves no temporary.
    ::chmod(path.c_str(), 0640);
    Bench two = b;
    addElement(two, createElement(9));
    ASSERT_TRUE(saveLayoutFile(two, path));
    EXPECT_EQ(slurp(path), writeLayout(two));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(tmp.entries(tmp.path), 1);

    // A new file gets the usual mode of a new file: 0666 less the umask.
    const mode_t saved = ::umask(027);
    ASSERT_TRUE(saveLayoutFile(b, tmp.file("new.gwl")));
    ::umask(saved);
    ASSERT_EQ(::stat(tmp.file("new.gwl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(LayoutFileSave, FailuresSayCouldNotWrite) {
    TempFolder tmp;
    const Bench b = laserBench();
    for (const std::string& path : {tmp.file("no/such/folder/x.gwl"), tmp.path.string(), std::string(),
                                    std::string("/dev/full")}) {
        std::string error;
        EXPECT_FALSE(saveLayoutFile(b, path, &error)) << path;
        EXPECT_EQ(error, "Could not write " + path);
    }
    EXPECT_TRUE(fs::is_directory(tmp.path));
    EXPECT_TRUE(saveLayoutFile(b, "/dev/null"));
}

TEST(LayoutFileIo, LoadFailures) {
    TempFolder tmp;
    Bench b = laserBench();
    std::string error;
    const std::string missing = tmp.file("missing.gwl");
    EXPECT_FALSE(loadLayoutFile(missing, b, &error));
    EXPECT_EQ(error, "Could not open " + missing);
    EXPECT_FALSE(loadLayoutFile(tmp.path.string(), b, &error));
    EXPECT_EQ(error, "Could not open " + tmp.path.string());
    writeFile(tmp.file("other.txt"), "hello\n");
    EXPECT_FALSE(loadLayoutFile(tmp.file("other.txt"), b, &error));
    EXPECT_EQ(error, "Not a Lumestack layout file.");
    EXPECT_EQ(b.elements.size(), 1u);
}

// The temporary has a short name of its own, so any name the file system
// takes can be saved, new or over an existing file.
TEST(LayoutFileSave, NamesUpToTheFileSystemLimit) {
    TempFolder tmp;
    const Bench b = laserBench();
    for (size_t length : {243u, 250u, 255u}) {
        const fs::path folder = tmp.path / std::to_string(length);
        fs::create_directory(folder);
        const std::string path = (folder / (std::string(length - 4, 'n') + ".gwl")).string();
        ASSERT_TRUE(saveLayoutFile(b, path)) << length;
        ASSERT_TRUE(saveLayoutFile(largerBench(), path)) << length;
        EXPECT_EQ(slurp(path), writeLayout(largerBench()));
        EXPECT_EQ(tmp.entries(folder), 1) << length;
    }
}

// A save goes into the file a link names, also when that file does not
// exist yet; a relative link is read from the link's own folder.
TEST(LayoutFileSave, SavesThroughSymbolicLinks) {
    TempFolder tmp;
    fs::create_directory(tmp.path / "sub");
    fs::create_directory(tmp.path / "other");
    writeFile(tmp.file("sub/real.gwl"), "old");
    const struct {
        const char* link;
        std::string points;  // the link's text
        const char* saved;   // where the text must land, in the folder
    } cases[] = {
        {"sub/to-real.gwl", "real.gwl", "sub/real.gwl"},
        {"sub/dangling.gwl", "made.gwl", "sub/made.gwl"},
        {"sub/up.gwl", "../other/made.gwl", "other/made.gwl"},
        {"absolute.gwl", tmp.file("other/absolute.gwl"), "other/absolute.gwl"},
        {"sub/chain.gwl", "dangling.gwl", "sub/made.gwl"},  // a link to the dangling link above
    };
    const Bench b = laserBench();
    for (const auto& c : cases) {
        fs::create_symlink(c.points, tmp.path / c.link);
        fs::remove(tmp.path / c.saved);
        std::string error;
        ASSERT_TRUE(saveLayoutFile(b, tmp.file(c.link), &error)) << c.link << ": " << error;
        EXPECT_TRUE(fs::is_symlink(tmp.path / c.link)) << c.link;
        EXPECT_EQ(slurp(tmp.file(c.saved)), writeLayout(b)) << c.link;
    }
    EXPECT_FALSE(fs::exists(tmp.path / "made.gwl"));  // not beside the working folder's idea of it

    // Two links naming each other fail cleanly and stay links.
    fs::create_symlink("b.gwl", tmp.path / "a.gwl");
    fs::create_symlink("a.gwl", tmp.path / "b.gwl");
    EXPECT_FALSE(saveLayoutFile(b, tmp.file("a.gwl")));
    EXPECT_TRUE(fs::is_symlink(tmp.path / "a.gwl") && fs::is_symlink(tmp.path / "b.gwl"));
}

// Under a file-size limit the write fails instead of the process being
// killed by SIGXFSZ half-way, and the temporary is removed.
TEST(LayoutFileSave, SizeLimitFailsCleanly) {
    TempFolder tmp;
    const std::string path = tmp.file("old.gwl");
    writeFile(path, "old");
    const Bench big = largerBench();
    ASSERT_GT(writeLayout(big).size(), 3000u);
    for (const std::string& target : {path, tmp.file("new.gwl")}) {
        const ChildSave result = saveInChild(big, target, {.fileSize = 2000});
        EXPECT_EQ(result, ChildSave::Failed) << target;
    }
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(tmp.entries(tmp.path), 1);
}

// A folder that refuses new files while the file itself is writable: the
// file is rewritten in place, and a rewrite that fails part-way puts the
// old content back. Runs as "nobody" under root, where modes bind too.
TEST(LayoutFileSave, ReadOnlyFolderWithAWritableFile) {
    TempFolder tmp;
    const fs::path folder = tmp.path / "shared";
    fs::create_directory(folder);
    const std::string path = (folder / "bench.gwl").string();
    writeFile(path, "old");
    handToSaver(folder);
    handToSaver(path);
    ::chmod(path.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);

    const Bench small = laserBench();
    ChildSave result = saveInChild(small, path, {.asUser = true});
    if (result == ChildSave::NotRun) GTEST_SKIP() << "could not start a save as the user nobody";
    EXPECT_EQ(result, ChildSave::Saved);
    EXPECT_EQ(slurp(path), writeLayout(small));
    EXPECT_EQ(tmp.entries(folder), 1);

    // The new text stops at the size limit: the old text comes back whole.
    const Bench big = largerBench();
    result = saveInChild(big, path, {.fileSize = 2000, .asUser = true});
    EXPECT_EQ(result, ChildSave::Failed);
    EXPECT_EQ(slurp(path), writeLayout(small));

    // No new file can be made there, and a read-only file is not replaced.
    result = saveInChild(small, (folder / "new.gwl").string(), {.asUser = true});
    EXPECT_EQ(result, ChildSave::Failed);
    ::chmod(folder.c_str(), 0755);
    ::chmod(path.c_str(), 0444);
    result = saveInChild(big, path, {.asUser = true});
    EXPECT_EQ(result, ChildSave::Failed);
    EXPECT_EQ(slurp(path), writeLayout(small));
    EXPECT_EQ(tmp.entries(folder), 1);
}

// A private file's temporary is never readable by others, not even while
// the text is being written (the umask alone would allow it). A watcher
// looks at every file that appears in the folder during the save.
TEST(LayoutFileSave, TemporaryIsNoWiderThanThePrivateTarget) {
    TempFolder tmp;
    const std::string path = tmp.file("private.gwl");
    writeFile(path, "old");
    ::chmod(path.c_str(), 0600);
    Bench big;
    for (int i = 0; i < 2000; i++) addElement(big, createElement(i % 25));
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tmp.path.c_str(), IN_CREATE), 0);

    int seen = 0;
    for (int attempt = 0; attempt < 5 && seen == 0; attempt++) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::umask(022);
            ::_exit(saveLayoutFile(big, path) ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        bool finished = false;
        while (!finished) {
            finished = ::waitpid(pid, &status, WNOHANG) == pid;
            pollfd p {watch, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            alignas(inotify_event) char buf[4096];
            const ssize_t n = ::read(watch, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
                const std::string created = ev->len > 0 ? tmp.file(ev->name) : path;
                struct stat st {};
                if (created == path || ::stat(created.c_str(), &st) != 0) continue;
                seen++;
                EXPECT_EQ(st.st_mode & 0077, 0u) << created << " mode " << std::oct << (st.st_mode & 0777);
            }
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(watch);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slurp(path), writeLayout(big));
    if (seen == 0) GTEST_SKIP() << "every save finished before its temporary could be looked at";
}
