/*
 * Compares each rendered frame with the one before and turns the outcome into a waiting time for
 * the main loop. restAfterFrame hashes the draw data, then looks for a reason to draw again at
 * once: a recent wake-up, a changed picture, pending work in the application or activity inside
 * the GUI library. If it finds none, the earliest timed effect bounds the wait, and with none of
 * those the loop waits for input. FramePacer carries the last hash and the frame count between
 * calls, so the function must run once per frame, after rendering.
 */
#include "app/frame_pacing.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/hover_tooltip.h"

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// Four independent lanes so that long vertex buffers hash at memory speed.
struct Fingerprint {
    uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};

    // For a fixed h, different values of v give different results, since multiplying by an odd
    // constant and rotating both lose nothing. One changed word therefore always changes its lane.
    static uint64_t mix(uint64_t h, uint64_t v) {
        h ^= v * 0x9E3779B97F4A7C15ull;
        h = (h << 29) | (h >> 35);
        return h * 0xBF58476D1CE4E5B9ull;
    }
    void add(uint64_t v) { lane[0] = mix(lane[0], v); }
    void addBytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 32 <= size; i += 32) {
            uint64_t w[4];
            std::memcpy(w, p + i, 32);
            for (int k = 0; k < 4; ++k) lane[k] = mix(lane[k], w[k]);
        }
        for (; i + 8 <= size; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            add(w);
        }
        // Starting from the size tells apart inputs that differ only in length. 45 bytes make one
        // 32-byte round, one 8-byte word and 5 bytes shifted in here; an empty buffer adds just 0
        // and reads nothing.
        uint64_t tail = size;
        for (; i < size; ++i) tail = (tail << 8) | p[i];
        add(tail);
    }
    void addFloat(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        add(bits);
    }
    uint64_t value() const { return mix(mix(lane[0], lane[1]), mix(lane[2], lane[3])); }
};

// The GUI library's own reasons to keep drawing.
bool guiNeedsFrames(const ImGuiContext& g) {
    const ImGuiIO& io = g.IO;
    for (bool down : io.MouseDown)
        if (down) return true;
    for (bool down : io.KeysDown)
        if (down) return true;
    if (io.KeyCtrl || io.KeyShift || io.KeyAlt || io.KeySuper || io.InputQueueCharacters.Size > 0) return true;
    // An active item other than a text field (held, dragged, nav-activated).
    if (g.ActiveId != 0 && g.ActiveId != g.InputTextState.ID) return true;
    if (g.MovingWindow || g.DragDropActive || g.NavWindowingTarget || g.NavWindowingTargetAnim) return true;
    if (g.NavMoveSubmitted || g.NavMoveScoringItems || g.NavInitRequest || g.NavNextActivateId != 0) return true;
    // At exactly 0 or 1 the dimming is steady; only in between is a fade still running.
    if (g.DimBgRatio > 0 && g.DimBgRatio < 1) return true;
    // Windows still being measured or hidden for their first frames.
    for (const ImGuiWindow* w : g.Windows) {
        // A window that is not shown may keep its counters above zero, which would hold off the
        // rest for no visible gain.
        if (!w->Active) continue;
        if (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0 || w->HiddenFramesForRenderOnly > 0 ||
            w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0)
            return true;
    }
    return false;
}

// The next time something the GUI library times changes the picture.
double guiNextTimedEffect(const ImGuiContext& g) {
    double next = kNever;
    const double now = g.Time;
    // The text cursor is shown while CursorAnim <= 0 and, after that, for the
    // first 0.8 s of every 1.2 s.
    if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID && g.IO.ConfigInputTextCursorBlink) {
        const double anim = g.InputTextState.CursorAnim;
        // The time to the cursor's next switch: anim -0.3 gives 1.1 s, 2.5 (phase 0.1) gives 0.7 s
        // until it hides, 2.1 (phase 0.9) gives 0.3 s until it shows.
        double wait = 0;
        if (anim <= 0) {
            wait = 0.8 - anim;
        } else {
            const double phase = std::fmod(anim, 1.2);
            wait = phase < 0.8 ? 0.8 - phase : 1.2 - phase;
        }
        next = std::min(next, now + wait);
    }
    // Window positions and sizes are written to the settings a moment after they change.
    if (g.SettingsDirtyTimer > 0) next = std::min(next, now + g.SettingsDirtyTimer);
    return next;
}

// A request with a time, redraw.notAfter, does not count here; restAfterFrame uses it to bound the
// wait.
bool appNeedsFrames(const AppState& app) {
    return app.redraw.nextFrame || app.fitRequested || app.fitFramesLeft > 0 || app.resetLayoutRequested ||
           app.quitRequested || app.nativeDialog != 0 || app.fallbackDialog != 0 || app.layoutLeft == 0;
}

}  // namespace

uint64_t drawDataFingerprint(const ImDrawData& d) {
    Fingerprint f;
    f.add(uint64_t(d.CmdListsCount));
    for (float v : {d.DisplayPos.x, d.DisplayPos.y, d.DisplaySize.x, d.DisplaySize.y, d.FramebufferScale.x,
                    d.FramebufferScale.y})
        f.addFloat(v);
    for (int n = 0; n < d.CmdListsCount; ++n) {
        const ImDrawList* list = d.CmdLists[n];
        f.add(uint64_t(list->VtxBuffer.Size));
        f.addBytes(list->VtxBuffer.Data, size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        f.addBytes(list->IdxBuffer.Data, size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& c : list->CmdBuffer) {
            for (float v : {c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w}) f.addFloat(v);
            f.add(uint64_t(reinterpret_cast<uintptr_t>(c.TextureId)));
            // Both offsets are 32 bits wide, so they fill separate halves of the word and cannot
            // cancel each other.
            f.add((uint64_t(c.VtxOffset) << 32) ^ c.IdxOffset);
            f.add(c.ElemCount);
            f.add(uint64_t(reinterpret_cast<uintptr_t>(c.UserCallback)));
            f.add(uint64_t(reinterpret_cast<uintptr_t>(c.UserCallbackData)));
        }
    }
    return f.value();
}

// The next restAfterFrame counts to 1, below kFramesAfterWake, and returns 0; the second may rest.
void wakePacer(FramePacer& pacer) { pacer.framesSinceRest = 0; }

double restAfterFrame(FramePacer& pacer, const AppState& app, const ImDrawData& drawData) {
    const uint64_t picture = drawDataFingerprint(drawData);
    const bool pictureChanged = picture != pacer.lastPicture;
    pacer.lastPicture = picture;
    const ImGuiContext& g = *GImGui;

    // The increment stands first so that short-circuiting cannot skip it.
    const bool draw = ++pacer.framesSinceRest < kFramesAfterWake || pictureChanged || appNeedsFrames(app) ||
                      guiNeedsFrames(g);
    if (draw) return 0;

    const double now = g.Time;
    const double next = std::min({app.redraw.notAfter, pendingTooltipTime(), guiNextTimedEffect(g)});
    if (next == kNever) {
        pacer.framesSinceRest = 0;
        return kRestUntilInput;
    }
    // A millisecond late, so that what is due has become due when the frame runs.
    const double wait = next - now + 1e-3;
    // Something already overdue gets a frame at once, and the count stays, so that frame may rest
    // without a second one.
    if (wait <= 0) return 0;
    pacer.framesSinceRest = 0;
    return wait;
}
