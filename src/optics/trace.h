// The ray tracer: turns a bench into the ray segments the canvas draws, the
// hits on every detector face and the power bookkeeping of the bench.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "model/element.h"
#include "optics/jones.h"

struct TraceSettings {
    int32_t maxInteractions = 40;
    double dropFraction = 0.001;
    int32_t segmentLimit = 400000;
    double beyondBoard = 150.0;  // mm
    // Threads a large trace may use; 0 for every core, 1 for the one-thread
    // trace. The result is the same bit for bit whatever the number.
    int32_t threads = 0;
};

struct RaySegment {
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    float wavelength = 0;
    float brightness = 0;
};

struct DetectorHit {
    double pos = 0;  // v along the detector face, from its centre
    double wavelength = 0;
    double power = 0;
    int32_t sourceId = 0;
    int32_t sampleIndex = -1;
    uint64_t rayHash = 0;
    double powerPerWeight = 0;
    uint64_t pathHash = 0;
    int32_t rayIndex = 0;
    int32_t subBeam = 0;
    double opticalPath = 0;
    double pathSlope = 0;
    Jones jones;
};

struct TraceResult {
    std::vector<RaySegment> segments;
    std::map<int32_t, std::vector<DetectorHit>> detectorHits;
    double emitted = 0;
    double onDetectors = 0;
    double absorbed = 0;
    double leftBench = 0;
    int32_t sourceRays = 0;
    bool limitReached = false;
};

struct SpectrumCache;

// What a caller may hand a trace besides the bench and the settings. None
// of it changes what a trace that runs to its end computes. A caller that
// runs the trace off its own thread can watch and stop it: the trace counts
// the launch rays it has finished in `launchesDone` (out of the result's
// sourceRays), and once `cancel` is set it ends at the next launch ray,
// returning what it has, which the caller discards. A caller that traces
// again after every edit can keep the spectrum samples of its broadband
// sources in `spectra` (optics/spectrum.h).
struct TraceControl {
    std::atomic<int64_t>* launchesDone = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    SpectrumCache* spectra = nullptr;
};

TraceResult trace(const Bench& bench, const TraceSettings& settings = {},
                  const TraceControl& control = {});
