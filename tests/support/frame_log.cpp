/*
 * Polls a running program's frame log and its /proc entry so that a test can wait for the window
 * to come to rest. settledAfterInput turns the newest logged frame into a threshold, and
 * settledAfter rereads the whole log until a settled frame lies beyond it, giving up at the
 * deadline or once processEnded says the child is gone.
 */
#include "support/frame_log.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

FrameLog readFrameLog(const std::filesystem::path& path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FrameLog log;
    // Whole lines only: the program may be writing the last one.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        long frame = 0;
        double time = 0;
        int behind = 0, settled = 0;
        if (std::sscanf(text.c_str() + at, "frame %ld %lf %d %d", &frame, &time, &behind, &settled) != 4) continue;
        log.last = frame;
        if (settled && !behind) log.settled = frame;
    }
    return log;
}

bool processEnded(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')');
    // The state letter follows the name's closing parenthesis; rfind is needed because the name
    // may hold ')' itself. An entry that cannot be read has no ')' and counts as ended.
    return name == std::string::npos || stat.compare(name, 4, ") Z ") == 0;
}

bool settledAfter(int pid, const std::filesystem::path& frameLog, long after, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (readFrameLog(frameLog).settled <= after) {
        if (std::chrono::steady_clock::now() > deadline || processEnded(pid)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// With 7 as the last logged frame, 8 may be under way, so the wait is for a settled frame of 9 or
// later.
bool settledAfterInput(int pid, const std::filesystem::path& frameLog, std::chrono::seconds limit) {
    // The frame in progress may have read its input before the input came.
    return settledAfter(pid, frameLog, readFrameLog(frameLog).last + 1, limit);
}
