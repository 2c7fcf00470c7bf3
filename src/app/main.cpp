// Program entry: settle the folders, read the command line, then either
// print the version, run the self-check, or start the window.
#include <cstdio>

#include "app/command_line.h"
#include "app/gui_main.h"
#include "app/program_paths.h"
#include "app/self_check.h"

int main(int argc, char** argv) {
    const ProgramPaths paths = settleProgramPaths(argc > 0 ? argv[0] : nullptr);
    const CommandLine cl = parseCommandLine(argc, argv);
    switch (cl.action) {
    case StartAction::PrintVersion:
        std::printf("Lumestack %s\n", LUMESTACK_VERSION);
        return 0;
    case StartAction::CheckFiles:
        return runSelfCheck(paths);
    case StartAction::RunGui:
        break;
    }
    return runGui(paths, cl.pendingFile);
}
