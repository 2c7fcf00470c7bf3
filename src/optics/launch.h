// The launch step of a trace: every source that launches, prepared once, and
// its launch rays numbered in the order in which a stack holding all of them
// would hand them out (last source, last sample, last ray first). A cursor
// produces them one at a time from any number on, so that memory stays at
// the prepared sources and threads can each take a range.
#pragma once

#include <cstdint>
#include <vector>

#include "model/element.h"
#include "optics/ray.h"
#include "optics/sources.h"

struct PlannedSource {
    const Element* source = nullptr;
    int64_t firstRay = 0;   // number of its first launch ray
    bool kept = true;
    SourceLaunch launch;    // empty when not kept
};

struct LaunchPlan {
    const Bench* bench = nullptr;
    // Sources that launch, in the order their rays come: the last in the
    // bench first.
    std::vector<PlannedSource> sources;
    int64_t total = 0;                   // launch rays of every source
    double emitted = 0;                  // power_mW of every launching source
    bool allKept = true;
    // Every wavelength a ray can carry, ascending and distinct; empty when
    // there are more than kMaxListedWavelengths.
    std::vector<double> wavelengths;
};

inline constexpr size_t kMaxListedWavelengths = 64;

// Prepares every launching source of the bench. Launch data beyond a bounded
// total is not kept; such a source is prepared again when its rays come.
// A spectrum cache, when given, serves the broadband sources' bins.
LaunchPlan planLaunch(const Bench& bench, SpectrumCache* spectra = nullptr);

// Hands out launch rays in number order.
struct LaunchCursor {
    const LaunchPlan* plan = nullptr;
    int64_t next = 0;  // number of the next ray
    size_t source = 0;
    const SourceLaunch* current = nullptr;
    SourceLaunch scratch;  // a source that was not kept, prepared again
};

LaunchCursor launchCursor(const LaunchPlan& plan, int64_t first);

// The ray numbered c.next; advances the cursor. c.next must be below the
// plan's total.
Ray takeLaunchRay(LaunchCursor& c);
