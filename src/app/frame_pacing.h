// When the main loop may rest. After each frame it decides whether to draw
// the next one at once or to wait for input, and for how long at most: it
// rests only once the picture has stopped changing (a frame drew exactly
// what the one before drew), nothing is held or being edited, no dialog or
// fit is pending and nothing asked for a frame (AppState::redraw). Timed
// effects (tooltip delays, the text cursor's blink, the GUI library's
// settings save, requests with a time) bound the wait, so they happen on
// time. When unsure, it draws.
#pragma once

#include <cstdint>
#include <limits>

#include "app/app_state.h"

struct ImDrawData;

struct FramePacer {
    uint64_t lastPicture = 0;  // fingerprint of the last frame's draw data
    int framesSinceRest = 0;
};

// Frames drawn after every wake-up (and at the start) before the loop may
// rest again; the GUI library settles hover and focus over a frame or two.
constexpr int kFramesAfterWake = 2;

// The rest that only input ends.
constexpr double kRestUntilInput = std::numeric_limits<double>::infinity();

// Called after the GUI frame is rendered (ImGui::Render): the seconds from
// this frame's GUI time that the loop may wait for events, 0 for "draw the
// next frame at once", kRestUntilInput for "until input".
double restAfterFrame(FramePacer& pacer, const AppState& app, const ImDrawData& drawData);

// Makes the loop draw kFramesAfterWake frames again before it may rest, as
// after a wake-up (a native file dialog, for one, runs outside the frames).
void wakePacer(FramePacer& pacer);

// A fingerprint of everything the renderer draws: vertices, indices,
// commands with their clip rectangles, textures and callbacks.
uint64_t drawDataFingerprint(const ImDrawData& drawData);
