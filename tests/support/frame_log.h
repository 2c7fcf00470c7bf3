// The program's frame log (LUMESTACK_TEST_LOG) read by the window tests:
// they send input once the window has settled and look once it has settled
// again after the input, instead of waiting fixed times.
#pragma once

#include <chrono>
#include <filesystem>

struct FrameLog {
    long last = -1;     // the last frame drawn; -1: none yet
    long settled = -1;  // the last frame after which the program could rest, its trace not behind
};

FrameLog readFrameLog(const std::filesystem::path& path);

// Whether the child `pid` has ended (it stays a zombie until waited for).
bool processEnded(int pid);

// Waits until the program `pid` settles after frame `after`; false if it
// has not within `limit` or has ended.
bool settledAfter(int pid, const std::filesystem::path& frameLog, long after, std::chrono::seconds limit);

// After input has been sent (xdotool returns once the display has it): waits
// until the program has settled after a frame that began later, so it has
// taken the input in. False as settledAfter.
bool settledAfterInput(int pid, const std::filesystem::path& frameLog,
                       std::chrono::seconds limit = std::chrono::seconds(30));
