// Streamed output files: following links, the temporary and its rename.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link names (relative to the link's folder), so that writing
// never replaces the link itself; the path unchanged when it is no link.
std::string resolvedTarget(const std::string& path) {
    std::string p = path;
    for (int links = 0; links < 40; links++) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(p, ec)) return p;
        const std::filesystem::path text = std::filesystem::read_symlink(p, ec);
        if (ec) return p;
        p = text.is_absolute() ? text.string() : folderOf(p) + "/" + text.string();
    }
    return p;
}

}  // namespace

OutputFile openOutputFile(const std::string& path) {
    OutputFile out;
    out.target = resolvedTarget(path);
    struct stat st {};
    const bool exists = ::stat(out.target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // Devices and the like cannot be replaced by a rename.
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
            out.stream = std::fopen(out.target.c_str(), "wb");
        return out;
    }
    // A rename would replace even a read-only file: respect the flag.
    if (exists && ::access(out.target.c_str(), W_OK) != 0) return out;
    const mode_t mode = exists ? st.st_mode & 07777 : 0666;
    for (int attempt = 0; attempt < 100; attempt++) {
        out.temporary = folderOf(out.target) + "/.lumestack-" + std::to_string(::getpid()) + "-" +
                        std::to_string(attempt);
        const int fd = ::open(out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0 && exists) ::fchmod(fd, mode);  // the umask may have narrowed it
        if (fd >= 0) out.stream = ::fdopen(fd, "wb");
        if (fd >= 0 && !out.stream) ::close(fd);
        break;
    }
    if (!out.stream && !out.temporary.empty()) ::unlink(out.temporary.c_str());
    return out;
}

bool closeOutputFile(OutputFile& file) {
    if (!file.stream) return false;
    bool ok = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    if (ok && !file.temporary.empty()) ok = ::fsync(::fileno(file.stream)) == 0;
    if (std::fclose(file.stream) != 0) ok = false;
    file.stream = nullptr;
    if (file.temporary.empty()) return ok;
    if (ok) ok = ::rename(file.temporary.c_str(), file.target.c_str()) == 0;
    if (!ok) ::unlink(file.temporary.c_str());
    return ok;
}
