// Forms of the tracer kept to check the others against: the plain linear
// scan over every element, and the same with every launch ray pushed on the
// ray stack before tracing, as the launch step reads on paper (it needs
// memory for all launch rays at once, so `trace` produces them lazily
// instead).
#pragma once

#include "optics/trace.h"

TraceResult traceLinear(const Bench& bench, const TraceSettings& settings = {});
TraceResult traceEagerLaunch(const Bench& bench, const TraceSettings& settings = {});
