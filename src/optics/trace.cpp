// The ray tracer core: the traced region, the depth-first ray stack, the
// limits, escape and the power bookkeeping. Launch rays are produced
// lazily, in the order in which the stack would pop them had they all been
// pushed up front; large traces hand the launch rays left over to the
// parallel trace once the one-thread loop has shown the work to be large.
//
// In this file: traceStep (one ray: nearest hit or escape, interaction,
// bookkeeping); prepareWork (frames, region, launch plan, index); the segment
// list's large pages; runTrace (the first stretch on one thread, then the
// rest on one thread or many); traceInOrder and traceRecorded (the loops
// over launch rays); the public entry points.
#include "optics/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <sys/mman.h>

#include <tbb/info.h>

#include "model/units.h"
#include "optics/geometry.h"
#include "optics/interaction_rules.h"
#include "optics/trace_reference.h"
#include "optics/trace_work.h"

namespace {

float brightness(const Ray& r) {
    return static_cast<float>(std::min(1.0, static_cast<double>(r.brightnessScale) * r.power));
}

// A ray that meets nothing ends on the border of the traced region.
// kRecord, here and below: the loop writes to ctx.record, not the result.
template <bool kRecord>
void escape(const TraceWork& w, TraceContext& ctx, const Ray& r) {
    const TraceRegion& region = w.region;
    const double tx = r.dx > 0   ? (region.xMax - r.x) / r.dx
                      : r.dx < 0 ? (region.xMin - r.x) / r.dx
                                 : 1e30;
    const double ty = r.dy > 0   ? (region.yMax - r.y) / r.dy
                      : r.dy < 0 ? (region.yMin - r.y) / r.dy
                                 : 1e30;
    const double t = std::min(tx, ty);
    if (t > 0 && t < 1e29) {
        appendSegment(ctx, {r.x, r.y, r.x + t * r.dx, r.y + t * r.dy,
                            static_cast<float>(r.wavelength), brightness(r)});
    }
    addLeftBench(ctx, r.power, kRecord);
}

// Below this power a ray of r's launch ray is dropped.
double dropBelow(const TraceWork& w, const Ray& r) {
    return r.startPower * w.settings.dropFraction;
}

// The limits a ray is measured against; children are, as they are made.
bool beyondLimits(const TraceWork& w, const Ray& r) {
    return r.interactions > w.settings.maxInteractions || r.power < dropBelow(w, r);
}

// One ray within the limits: escaping, or met by the nearest element, whose
// interaction pushes the children; what it does not pass on is absorbed.
// Inline in both loops: a small trace is little else.
template <bool kRecord>
[[gnu::always_inline]] inline void traceStep(const TraceWork& w, TraceContext& ctx,
                                             const Ray& r) {
    const NearestHit nearest = w.indexed
                                   ? nearestHitIndexed(r, w.frames, w.index, *ctx.lenses)
                                   : nearestHitLinear(r, w.frames, *ctx.lenses);
    if (!nearest.frame) {
        escape<kRecord>(w, ctx, r);
        return;
    }
    const SurfaceHit& hit = nearest.hit;
    const ElementFrame& f = *nearest.frame;
    const RayAtSurface at{.ray = r,
                          .frame = f,
                          .hit = hit,
                          .du = r.dx * f.ax + r.dy * f.ay,
                          .dv = r.dx * f.px + r.dy * f.py,
                          .x = r.x + hit.t * r.dx,
                          .y = r.y + hit.t * r.dy,
                          .opticalPath = r.opticalPath + r.mediumIndex * hit.t,
                          .dropBelow = dropBelow(w, r),
                          .maxInteractions = w.settings.maxInteractions};
    appendSegment(ctx, {r.x, r.y, at.x, at.y, static_cast<float>(r.wavelength), brightness(r)});
    const double passed = interact(ctx, at);
    // A detector's face booked the ray's power as arrived.
    if (!(f.type == Detector && at.du < 0))
        addAbsorbed(ctx, std::max(0.0, r.power - passed), kRecord);
}

// Rays whose children are all traced.
void popSpent(RayStack& stack) {
    while (!stack.empty() && stack.back().state == RayState::Spent) stack.pop_back();
}

// The ray on top of the stack; a dropped one only books its power. A live
// one is traced where it lies, its children pushed above it.
template <bool kRecord>
[[gnu::always_inline]] inline void tracePopped(const TraceWork& w, TraceContext& ctx) {
    RayStack& stack = *ctx.stack;
    const size_t slot = stack.size() - 1;
    if (stack.back().state == RayState::Dropped) {
        addAbsorbed(ctx, stack.back().power, kRecord);
    } else {
        // Room for the children first: the slots must not move under it.
        stack.makeRoom(kMostChildren);
        traceStep<kRecord>(w, ctx, stack.back());
        if (stack.size() > slot + 1) {
            stack.slots[slot].state = RayState::Spent;
            return;
        }
    }
    stack.pop_back();
    popSpent(stack);
}

// A launch ray, not yet measured against the limits. Within them it goes
// on the stack, to be traced from there like every other ray: the loops
// hold one copy of the step.
template <bool kRecord>
[[gnu::always_inline]] inline void traceLaunch(const TraceWork& w, TraceContext& ctx, Ray r) {
    if (beyondLimits(w, r)) {
        addAbsorbed(ctx, r.power, kRecord);
        return;
    }
    notePlainJones(r);
    RayStack& stack = *ctx.stack;
    stack.makeRoom(1);
    stack.next() = r;
    stack.push();
}

TraceRegion tracedRegion(const Bench& bench, const TraceSettings& settings) {
    TraceRegion region;
    region.xMin = region.yMin = -settings.beyondBoard;
    region.xMax = bench.boardWidth * kMmPerInch + settings.beyondBoard;
    region.yMax = bench.boardDepth * kMmPerInch + settings.beyondBoard;
    for (const Element& e : bench.elements) {
        const BenchVec c = bodyCentre(e);
        region.xMin = std::min(region.xMin, c.x - 60);
        region.xMax = std::max(region.xMax, c.x + 60);
        region.yMin = std::min(region.yMin, c.y - 60);
        region.yMax = std::max(region.yMax, c.y + 60);
    }
    return region;
}

// A bound on the coordinates of every ray start: launch points lie within
// half a source's size of its centre, every other start on a surface (or an
// ideal lens's exit plane, which the index bounds with the lens), and the
// traced region holds every element centre.
double rayExtent(const Bench& bench, const TraceRegion& region) {
    double extent = std::max({std::abs(region.xMin), std::abs(region.xMax),
                              std::abs(region.yMin), std::abs(region.yMax)});
    for (const Element& e : bench.elements) {
        if (e.type != Source) continue;
        const BenchVec c = bodyCentre(e);
        extent = std::max(extent, std::abs(c.x) + std::abs(c.y) + std::abs(e.size));
    }
    return extent;
}

struct TraceOptions {
    bool indexed = true;
    bool eager = false;
    int32_t threads = 1;  // as in TraceSettings: 0 every core
    ParallelTuning tuning = {};
};

TraceWork prepareWork(const Bench& bench, const TraceSettings& settings, const TraceOptions& o,
                      SpectrumCache* spectra) {
    TraceWork w;
    w.settings = settings;
    w.frames = buildFrames(bench, w.idealLenses);
    w.region = tracedRegion(bench, settings);
    w.plan = planLaunch(bench, spectra);
    w.limit = static_cast<size_t>(std::max(0, settings.segmentLimit));
    // A handful of frames is scanned faster than any index is walked.
    w.indexed = o.indexed && w.frames.size() > 8;
    if (w.indexed)
        w.index = buildFrameIndex(w.frames, w.plan.wavelengths, rayExtent(bench, w.region));
    return w;
}

// A segment list of megabytes is touched page by page as it fills, most of
// it by the one merge of a parallel trace: large pages make that a few
// hundred faults instead of thousands. Only a hint; nothing else changes.
void adviseLargePages(std::vector<RaySegment>& segments) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(segments.data());
    const uintptr_t end = begin + segments.capacity() * sizeof(RaySegment);
    const uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    if (end > first + kLarge)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(kLarge - 1), MADV_HUGEPAGE);
#else
    (void)segments;
#endif
}

// Asked only once a trace has shown itself large: the query costs more
// than a small trace.
int threadCount(int32_t requested) {
    if (requested > 0) return requested;
    return std::max(1, tbb::info::default_concurrency());
}

TraceResult runTrace(const Bench& bench, const TraceSettings& settings, const TraceOptions& o,
                     const TraceControl& control) {
    const TraceWork w = prepareWork(bench, settings, o, control.spectra);
    TraceResult result;
    result.emitted = w.plan.emitted;
    // A hand-edited file can ask for more rays than an int32 holds.
    result.sourceRays = static_cast<int32_t>(
        std::min<int64_t>(w.plan.total, std::numeric_limits<int32_t>::max()));
    // Every detector gets its list now, empty if no light reaches it.
    std::vector<std::vector<DetectorHit>*> hitLists(w.frames.size(), nullptr);
    for (const ElementFrame& f : w.frames)
        if (f.type == Detector) hitLists[static_cast<size_t>(f.slot)] = &result.detectorHits[f.id];
    result.segments.reserve(std::min<size_t>(
        w.limit,
        std::max<size_t>(1024, static_cast<size_t>(std::min<int64_t>(w.plan.total, 1 << 20)) * 8)));

    RayStack stack;
    stack.reserve(16);
    LensCache lenses;
    lenses.entries.resize(static_cast<size_t>(w.idealLenses));
    TraceContext ctx{.stack = &stack,
                     .lenses = &lenses,
                     .segments = &result.segments,
                     .segmentLimit = w.limit,
                     .result = &result,
                     .hitLists = hitLists.data()};

    LaunchCursor cursor = launchCursor(w.plan, o.eager ? w.plan.total : 0);
    if (o.eager) {
        // Pushed in reverse so that the stack pops them in launch order.
        LaunchCursor all = launchCursor(w.plan, 0);
        const size_t total = static_cast<size_t>(w.plan.total);
        stack.reserve(total + 256);
        stack.slots.resize(total);
        stack.count = total;
        for (size_t i = total; i-- > 0;) {
            Ray& r = stack.slots[i];
            r = takeLaunchRay(all);
            r.state = beyondLimits(w, r) ? RayState::Dropped : RayState::Live;
            notePlainJones(r);
        }
    }
    // A first stretch on one thread shows how many segments a launch ray
    // makes: enough to size the segment list once, and to tell whether
    // the threads would pay.
    if (traceInOrder(w, ctx, cursor, w.plan.total, o.tuning.handOver, control) !=
        TraceStop::HandOver)
        return result;
    const size_t average =
        std::max<size_t>(1, result.segments.size() / static_cast<size_t>(cursor.next));
    const double expected = static_cast<double>(average) * static_cast<double>(w.plan.total);
    const int threads = threadCount(o.threads);
    const bool parallel = threads > 1 && w.plan.allKept && !o.eager;
    // The first launch rays are no sure guide to the rest (in a fan the
    // later ones may bounce far longer): room for four times as many, still
    // within the limit, saves a copy of the list. The parallel trace copies
    // into the list from its threads, so the list must not move: it gets
    // room for the whole limit. Room never written costs no memory.
    const double room = static_cast<double>(result.segments.capacity());
    if (parallel ? w.limit > result.segments.capacity() : expected > room) {
        const double wanted = parallel ? static_cast<double>(w.limit)
                                       : std::min(static_cast<double>(w.limit), expected * 4);
        result.segments.reserve(static_cast<size_t>(wanted));
        adviseLargePages(result.segments);
    }
    if (parallel) {
        traceInParallel(w, ctx, cursor.next, threads, average, o.tuning, control);
    } else {
        traceInOrder(w, ctx, cursor, w.plan.total, 0, control);
    }
    return result;
}

}  // namespace

bool cancelled(const TraceControl& control) {
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

TraceStop traceInOrder(const TraceWork& w, TraceContext& ctx, LaunchCursor& cursor,
                       int64_t end, size_t handOver, const TraceControl& control) {
    RayStack& stack = *ctx.stack;
    for (;;) {
        if (stack.empty()) {
            if (control.launchesDone)
                control.launchesDone->store(cursor.next, std::memory_order_relaxed);
            if (cursor.next >= end) return TraceStop::Done;
        }
        if (ctx.segments->size() >= w.limit) {
            ctx.result->limitReached = true;
            return TraceStop::Limit;
        }
        if (stack.empty()) {
            if (cancelled(control)) return TraceStop::Cancelled;
            if (handOver > 0 && ctx.segments->size() >= handOver) return TraceStop::HandOver;
            traceLaunch<false>(w, ctx, takeLaunchRay(cursor));
        } else {
            tracePopped<false>(w, ctx);
        }
    }
}

void traceRecorded(const TraceWork& w, TraceContext& ctx, LaunchCursor& cursor, int64_t end,
                   size_t cap, const std::atomic<bool>& stop) {
    RayStack& stack = *ctx.stack;
    TraceRecord& record = *ctx.record;
    while (cursor.next < end) {
        if (stop.load(std::memory_order_relaxed)) return;
        if (record.segments.size() >= cap) return;
        traceLaunch<true>(w, ctx, takeLaunchRay(cursor));
        while (!stack.empty()) {
            if (record.segments.size() >= cap) {
                stack.clear();
                return;
            }
            tracePopped<true>(w, ctx);
        }
        record.launchEnds.push_back(recordEnd(record));
    }
}

TraceResult trace(const Bench& bench, const TraceSettings& settings, const TraceControl& control) {
    return runTrace(bench, settings, {.threads = settings.threads}, control);
}

TraceResult traceLinear(const Bench& bench, const TraceSettings& settings) {
    return runTrace(bench, settings, {.indexed = false}, {});
}

TraceResult traceEagerLaunch(const Bench& bench, const TraceSettings& settings) {
    return runTrace(bench, settings, {.indexed = false, .eager = true}, {});
}

TraceResult traceTuned(const Bench& bench, const TraceSettings& settings,
                       const ParallelTuning& tuning, const TraceControl& control) {
    return runTrace(bench, settings, {.threads = settings.threads, .tuning = tuning}, control);
}
