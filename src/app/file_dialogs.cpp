// Native file dialogs through zenity or kdialog, spawned without a shell.
#include "app/file_dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the child so that it inherits the display and desktop settings.
extern char** environ;

namespace {

// stat follows symbolic links, so a link to a program counts. The regular-file test is needed
// because directories can pass the X_OK test too.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A variable that is set but empty counts as unset; either display system is enough.
bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Reads everything until end of file; false on a read error.
bool readAll(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        // One read may return only part of the output. End of file comes once every write end of
        // the pipe is closed, and a read interrupted by a signal is repeated.
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Waits for the child so that it leaves no zombie; returns its wait status.
int reap(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait, which is then repeated; other errors give -1, which the
    // caller treats as failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace

std::string findOnPath(const std::string& name) {
    if (name.empty()) return {};
    // A name with a slash is taken as a path itself and PATH is not searched.
    if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/bin:/usr/bin";
    size_t start = 0;
    // For "/bin:/usr/bin" (13 characters) start takes the values 0 and 5, then 14 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir.back() == '/' ? dir + name : dir + "/" + name;
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string findDialogProgram() {
    if (!hasDisplay()) return {};
    std::string program = findOnPath("zenity");
    if (program.empty()) program = findOnPath("kdialog");
    return program;
}

bool nativeFileDialogsAvailable() { return !findDialogProgram().empty(); }

std::vector<std::string> dialogArguments(const std::string& program, const FileDialogRequest& request) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string base = program.substr(program.find_last_of('/') + 1);
    std::vector<std::string> argv{program};
    if (base == "kdialog") {
        argv.push_back("--title");
        argv.push_back(request.title);
        argv.push_back(request.save ? "--getsavefilename" : "--getopenfilename");
        // A positional argument: a file name that starts with '-' would be
        // read as an option.
        argv.push_back(!request.defaultPath.empty() && request.defaultPath[0] == '-' ? "./" + request.defaultPath
                                                                                      : request.defaultPath);
        // kdialog reads "Description (*.ext)"; the description already names the pattern.
        std::string filter = request.description;
        if (filter.find(request.pattern) == std::string::npos) filter += " (" + request.pattern + ")";
        argv.push_back(filter);
    } else {
        argv.push_back("--file-selection");
        // Title and value form one argument, so a value starting with '-' cannot be taken for an
        // option.
        argv.push_back("--title=" + request.title);
        if (request.save) {
            argv.push_back("--save");
            argv.push_back("--confirm-overwrite");
        }
        if (!request.defaultPath.empty()) argv.push_back("--filename=" + request.defaultPath);
        argv.push_back("--file-filter=" + request.description + " | " + request.pattern);
    }
    return argv;
}

std::optional<std::string> runDialogProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return std::nullopt;

    // The pointers borrow the strings of argv, which outlive the call; the list must end in a null
    // pointer.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made on descriptor
    // 1 does not inherit the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order added, so the pipe is copied to descriptor 1
    // before everything from 3 up is closed.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child gets only its three standard streams, none of our window's.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must go before reading, or readAll would never see end of file.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }

    std::string output;
    // Read first, wait second: a child blocked on a full pipe would never exit if we waited for it
    // first.
    bool readOk = readAll(fds[0], output);
    close(fds[0]);
    int status = reap(pid);

    // Both dialog programs exit non-zero when the user cancels, so cancelling and failing look the
    // same to the caller.
    if (!readOk || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // Only one line break is removed, so a file name that itself ends in one keeps it.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    if (output.empty()) return std::nullopt;
    return output;
}
