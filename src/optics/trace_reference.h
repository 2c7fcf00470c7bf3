// The tracer with every launch ray pushed on the ray stack before tracing,
// as the launch step reads on paper. It needs memory for all launch rays at
// once, so `trace` produces them lazily instead; this form stays to check
// that both give the same result.
#pragma once

#include "optics/trace.h"

TraceResult traceEagerLaunch(const Bench& bench, const TraceSettings& settings = {});
