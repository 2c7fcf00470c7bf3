/*
 * Spawns a child whose three standard streams are files in a fresh temporary directory, waits for
 * it, then reads the output files back and removes the directory. Files rather than pipes let the
 * child write much output without blocking while whileRunning occupies this thread. If the
 * directory cannot be made, the result keeps status -1 and empty texts.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

static std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& standardInput, const std::function<void(int pid)>& whileRunning) {
    ProcessResult result;
    char dirTemplate[] = "/tmp/lumestack-proc-XXXXXX";
    if (!mkdtemp(dirTemplate)) return result;
    const std::string dir = dirTemplate;
    const std::string inPath = dir + "/in", outPath = dir + "/out", errPath = dir + "/err";
    // The unnamed stream is destroyed at the end of this statement, so the input is flushed and
    // closed before the child opens it.
    std::ofstream(inPath, std::ios::binary) << standardInput;

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; e++) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool overridden = false;
        for (const std::string& o : env)
            if (o.substr(0, o.find('=')) == name) overridden = true;
        // An overridden variable is dropped, not followed by a second entry: with "A=2" in env, an
        // inherited "A=1" must not be the one getenv finds.
        if (!overridden) envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), env.begin(), env.end());

    // These pointers borrow from argv and envStrings, so neither may change until posix_spawn has
    // returned.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // The error number is returned, not left in errno, which is why strerror takes rc below.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        if (whileRunning) whileRunning(int(pid));
        int status = 0;
        pid_t waited = -1;
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        // A failed wait leaves the status unknown, not a success.
        if (waited == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
        result.out = readWhole(outPath);
        result.err = readWhole(errPath);
    } else {
        result.err = std::string("could not start ") + argv[0] + ": " + std::strerror(rc);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}
