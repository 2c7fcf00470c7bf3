// Reading a layout file from disk and saving one safely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Devices and the like cannot be replaced by a rename: write straight in.
bool writeInPlace(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text);
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool saveText(const std::string& text, const std::string& path) {
    if (path.empty()) return false;

    // Save through a symbolic link into the file it names, not over the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = false;
    mode_t mode = 0666;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        if (S_ISCHR(st.st_mode)) return writeInPlace(target, text);
        if (!S_ISREG(st.st_mode)) return false;
        // A rename would replace even a read-only file: respect the flag.
        if (::access(target.c_str(), W_OK) != 0) return false;
        exists = true;
        mode = st.st_mode & 07777;
    }

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp = folder + "/." + base + ".save-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = writeAll(fd, text);
    if (ok && exists) ok = ::fchmod(fd, mode) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the data is already safe either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

bool saveLayoutFile(const Bench& bench, const std::string& path, std::string* error) {
    if (saveText(writeLayout(bench), path)) return true;
    return fail(error, "Could not write " + path);
}
