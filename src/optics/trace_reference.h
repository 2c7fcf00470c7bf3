// Forms of the tracer kept to check the others against: the plain linear
// scan over every element on one thread; the same with every launch ray
// pushed on the ray stack before tracing, as the launch step reads on paper
// (it needs memory for all launch rays at once, so `trace` produces them
// lazily instead); and the parallel trace with its thresholds set by hand,
// so that small benches take every one of its paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "optics/trace.h"

struct ParallelTuning {
    // Segments traced on one thread before the rest goes parallel. Measured
    // on a ring of 30 elements: every core from the first launch ray loses
    // below about 1500 segments (317 against 226 us on one thread) and wins
    // from about 2500 (294 against 410 us).
    size_t handOver = 2048;
    // Launch rays in a chunk; 0 picks it from the segments per launch ray.
    int64_t chunkLaunches = 0;
    // Segments a chunk's record holds before its launch ray is left to the
    // merge.
    size_t recordCap = size_t{1} << 15;
};

TraceResult traceLinear(const Bench& bench, const TraceSettings& settings = {});
TraceResult traceEagerLaunch(const Bench& bench, const TraceSettings& settings = {});
TraceResult traceTuned(const Bench& bench, const TraceSettings& settings,
                       const ParallelTuning& tuning, const TraceControl& control = {});
