// Reading a layout file from disk and saving one safely.
//
// Index: loadLayoutFile; for the save: following symbolic links
// (linkTarget), the size-limit signal (FileSizeSignalIgnored), raw writes,
// the temporary beside the target (createTemporary, replaceByRename), the
// in-place rewrite for a folder that refuses new files (rewriteInPlace),
// and the choice between them (saveText).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "layout/layout_file.h"

namespace {

// Whole-file limit for loadLayoutFile (a full-size bench is a few MB).
constexpr long long kMaxFileBytes = 256ll * 1024 * 1024;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

bool loadLayoutFile(const std::string& path, Bench& bench, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail(error, "Could not open " + path);
    std::string text;
    char buf[65536];
    bool failed = false;
    bool tooLarge = false;
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        text.append(buf, n);
        if (static_cast<long long>(text.size()) > kMaxFileBytes) {
            tooLarge = true;
            break;
        }
        if (n < sizeof buf) {
            failed = std::ferror(f) != 0;  // a folder opens but cannot be read
            break;
        }
    }
    std::fclose(f);
    if (tooLarge) return fail(error, "Layout file is too large: " + path);
    if (failed) return fail(error, "Could not open " + path);
    return readLayout(text, bench, error);
}

namespace {

// Links followed before a chain counts as a loop (the kernel's own bound).
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save writes: the path itself, or the file that its chain of
// symbolic links names, each link's text read relative to the link's own
// folder. A link whose file does not exist yet names the file to create,
// so saving never replaces the link. None for a loop.
std::optional<std::string> linkTarget(const std::string& path) {
    std::string p = path;
    for (int links = 0; links < kMaxLinks; links++) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(p.c_str(), text.data(), text.size());
            if (n < 0) return p;  // gone meanwhile: save at the path itself
            if (static_cast<size_t>(n) < text.size()) {
                text.resize(static_cast<size_t>(n));
                break;
            }
            text.resize(text.size() * 2);
        }
        p = !text.empty() && text[0] == '/' ? text : folderOf(p) + "/" + text;
    }
    return std::nullopt;
}

// Ignoring SIGXFSZ while saving turns a write beyond the file-size limit
// into an error (EFBIG), so that the save fails and cleans up after itself
// instead of the process being killed half-way with a temporary left over.
struct FileSizeSignalIgnored {
    struct sigaction saved {};
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &saved);
    }
    ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &saved, nullptr); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;
};

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAllAt(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAllAt(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

// Devices and the like cannot be replaced by a rename: write straight in.
bool writeDevice(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    if (::close(fd) != 0) ok = false;
    return ok;
}

// A short name of its own beside the target, so that a target name near
// the 255-byte limit still leaves room for it. It is created with the
// target's mode (a new file's usual mode, 0666 less the umask, when there
// is no target yet), so nobody may read the temporary who may not read
// the file. -1 with errno set when the folder refuses it.
int createTemporary(const std::string& folder, mode_t mode, std::string& temp) {
    for (int attempt = 0; attempt < 100; attempt++) {
        temp = folder + "/.lumestack-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The usual save: the whole text goes to the temporary, which replaces the
// target only once it is on disk, so a failed save leaves the target as it
// was. An existing target's exact mode (the umask may have narrowed the
// temporary's, and it drops the set-id bits) is set before any byte is
// written.
bool replaceByRename(int fd, const std::string& temp, const std::string& target,
                     const struct stat* existing, const std::string& text) {
    bool ok = !existing || ::fchmod(fd, existing->st_mode & 07777) == 0;
    if (ok) ok = writeAll(fd, text);
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the data is already safe either way.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// When the folder refuses new files (a shared folder the user may not
// write, while the file itself is theirs to change), there is nowhere to
// put a temporary, but a plain overwrite would work. Write over the file
// itself, keeping its old content in memory: if the new text cannot be
// written completely (a full disk, a size limit), the old content goes back
// in, so a failed save still leaves the file as it was. A file too large
// to hold a copy of is not overwritten.
bool rewriteInPlace(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    std::string old;
    bool ok = ::fstat(fd, &st) == 0 && st.st_size <= kMaxFileBytes && readAllAt(fd, old);
    if (ok) {
        ok = writeAllAt(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
             ::fsync(fd) == 0;
        if (!ok) {
            writeAllAt(fd, old);
            ::ftruncate(fd, static_cast<off_t>(old.size()));
            ::fsync(fd);
        }
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool saveText(const std::string& text, const std::string& path) {
    if (path.empty()) return false;
    const std::optional<std::string> target = linkTarget(path);
    if (!target) return false;
    const FileSizeSignalIgnored quiet;

    struct stat st {};
    const bool exists = ::stat(target->c_str(), &st) == 0;
    if (exists) {
        if (S_ISCHR(st.st_mode)) return writeDevice(*target, text);
        if (!S_ISREG(st.st_mode)) return false;  // a folder, a pipe, ...
        // A rename would replace even a read-only file: respect the flag.
        if (::access(target->c_str(), W_OK) != 0) return false;
    }
    std::string temp;
    const int fd = createTemporary(folderOf(*target), exists ? st.st_mode : 0666, temp);
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM)) return rewriteInPlace(*target, text);
        return false;
    }
    return replaceByRename(fd, temp, *target, exists ? &st : nullptr, text);
}

}  // namespace

bool saveLayoutFile(const Bench& bench, const std::string& path, std::string* error) {
    if (saveText(writeLayout(bench), path)) return true;
    return fail(error, "Could not write " + path);
}
