// A request for more frames. The main loop rests (waits for input) once the
// picture stops changing; code whose picture changes without input says so
// here while it draws: an animation, a timed effect, a computation that is
// still running. The loop clears the request before every frame, so it is
// set again each frame for as long as it holds. A thread that finishes work
// off the frame wakes a resting loop with glfwPostEmptyEvent().
#pragma once

#include <algorithm>
#include <limits>

// Times are the GUI clock (ImGui::GetTime()).
constexpr double kNoRedrawTime = std::numeric_limits<double>::infinity();

struct RedrawRequest {
    bool nextFrame = false;          // draw again right after this frame
    double notAfter = kNoRedrawTime; // draw again at the latest at this time
};

inline void requestFrame(RedrawRequest& request) { request.nextFrame = true; }

inline void requestFrameAt(RedrawRequest& request, double time) {
    request.notAfter = std::min(request.notAfter, time);
}
