/*
 * Runs a table of argument lists through parseCommandLine and compares the chosen action and
 * pending file with the expected ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"

namespace {

// Puts a program name in front as argv[0], so the cases hold only the arguments after it.
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "lumestack");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

}  // namespace

// The first exact switch decides the action and the last file name wins. Arguments starting with
// -psn_ are dropped, while other unknown ones, even -h or --version2, count as file names.
TEST(CommandLine, ReadsSwitchesAndFilesLeftToRight) {
    struct Case {
        std::vector<const char*> args;
        StartAction action;
        const char* pendingFile;
    } cases[] = {
        {{}, StartAction::RunGui, ""},
        {{"bench.gwl"}, StartAction::RunGui, "bench.gwl"},
        {{"a.gwl", "b.gwl"}, StartAction::RunGui, "b.gwl"},
        {{"--version"}, StartAction::PrintVersion, ""},
        {{"bench.gwl", "--version"}, StartAction::PrintVersion, "bench.gwl"},
        {{"--version", "--check-files"}, StartAction::PrintVersion, ""},
        {{"--check-files", "--version"}, StartAction::CheckFiles, ""},
        {{"--Version"}, StartAction::RunGui, "--Version"},
        {{"--version2"}, StartAction::RunGui, "--version2"},
        {{"--check-files=1"}, StartAction::RunGui, "--check-files=1"},
        {{"-psn_0_12345", "x.gwl"}, StartAction::RunGui, "x.gwl"},
        {{"x.gwl", "-psn_0_1"}, StartAction::RunGui, "x.gwl"},
        {{"-h"}, StartAction::RunGui, "-h"},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parse(c.args);
        EXPECT_EQ(cl.action, c.action) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(cl.pendingFile, c.pendingFile) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}
