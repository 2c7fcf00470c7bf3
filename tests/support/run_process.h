// Runs a program as a child process for tests, capturing its standard
// output, standard error and exit status. No shell is involved.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// argv[0] is the program path. `env` entries ("NAME=value") are added to the
// current environment. `whileRunning`, if given, runs on this thread with the
// child's process id once it has started; the child is waited for after it.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         const std::string& standardInput = "",
                         const std::function<void(int pid)>& whileRunning = {});
