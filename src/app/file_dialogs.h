// Native file dialogs: runs the desktop's own dialog program (zenity, else
// kdialog) as a child process and reads the chosen path from its output.
// The arguments go to the program as a vector, never through a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What one dialog shows: its title, the path offered at first, and the one
// filter pattern ("*.gwl") with its description.
struct FileDialogRequest {
    std::string title;
    std::string defaultPath;
    std::string pattern;
    std::string description;
    bool save = false;  // false: open an existing file
};

// Full path of an executable regular file `name` on PATH ("/bin:/usr/bin"
// when PATH is unset); empty when there is none. Empty PATH entries are skipped.
std::string findOnPath(const std::string& name);

// The dialog program to use ("zenity" preferred, then "kdialog") as a full
// path, or empty when there is no display or neither tool is installed.
std::string findDialogProgram();

// True when a native dialog can be shown (see findDialogProgram).
bool nativeFileDialogsAvailable();

// The argument vector (argv[0] included) for the given dialog program.
std::vector<std::string> dialogArguments(const std::string& program, const FileDialogRequest& request);

// Runs the program with argv (argv[0] names it; a name without '/' is looked
// up on PATH), standard input and error on /dev/null, and returns its standard
// output with one trailing line break removed. Nothing when it cannot be
// started, exits non-zero, is killed, or prints nothing.
std::optional<std::string> runDialogProgram(const std::vector<std::string>& argv);
