// The launch plan and the cursor over its launch rays.
#include "optics/launch.h"

#include <algorithm>

namespace {

// Bytes of prepared launch data kept between the counting pass and the
// trace; beyond it a source is prepared again when its turn comes.
constexpr size_t kLaunchCacheBytes = 32u << 20;

void listWavelengths(LaunchPlan& plan, const std::vector<double>& wavelengths, bool& tooMany) {
    if (tooMany) return;
    for (const double w : wavelengths) {
        const auto at = std::lower_bound(plan.wavelengths.begin(), plan.wavelengths.end(), w);
        if (at != plan.wavelengths.end() && *at == w) continue;
        if (plan.wavelengths.size() >= kMaxListedWavelengths) {
            tooMany = true;
            plan.wavelengths.clear();
            return;
        }
        plan.wavelengths.insert(at, w);
    }
}

// Points the cursor at the source whose rays hold number c.next.
void enterSource(LaunchCursor& c) {
    const LaunchPlan& p = *c.plan;
    const auto after =
        std::upper_bound(p.sources.begin(), p.sources.end(), c.next,
                         [](int64_t n, const PlannedSource& s) { return n < s.firstRay; });
    c.source = static_cast<size_t>(after - p.sources.begin()) - 1;
    const PlannedSource& s = p.sources[c.source];
    if (s.kept) {
        c.current = &s.launch;
    } else {
        prepareSourceLaunch(*s.source, *p.bench, c.scratch);
        c.current = &c.scratch;
    }
}

}  // namespace

LaunchPlan planLaunch(const Bench& bench, SpectrumCache* spectra) {
    LaunchPlan plan;
    plan.bench = &bench;
    size_t cacheBytes = 0;
    bool tooMany = false;
    // Every launching source adds its power and its ray count now, whether
    // or not the segment limit lets all its rays be traced.
    for (const Element& e : bench.elements) {
        if (e.type != Source || !(e.power_mW > 0)) continue;
        SourceLaunch s;
        if (!prepareSourceLaunch(e, bench, s, spectra)) continue;
        plan.emitted += e.power_mW;
        listWavelengths(plan, s.wavelengths, tooMany);
        const size_t bytes =
            s.wavelengths.size() * 2 * sizeof(double) + s.rays.size() * sizeof(LaunchRay);
        const bool keep = cacheBytes + bytes <= kLaunchCacheBytes;
        if (keep) cacheBytes += bytes;
        plan.allKept = plan.allKept && keep;
        // firstRay holds the count for now.
        plan.sources.push_back({&e, launchCount(s), keep, keep ? std::move(s) : SourceLaunch{}});
    }
    std::reverse(plan.sources.begin(), plan.sources.end());
    for (PlannedSource& s : plan.sources) {
        const int64_t count = s.firstRay;
        s.firstRay = plan.total;
        plan.total += count;
    }
    return plan;
}

LaunchCursor launchCursor(const LaunchPlan& plan, int64_t first) {
    LaunchCursor c;
    c.plan = &plan;
    c.next = first;
    if (first < plan.total) enterSource(c);
    return c;
}

Ray takeLaunchRay(LaunchCursor& c) {
    const LaunchPlan& p = *c.plan;
    const int64_t end =
        c.source + 1 < p.sources.size() ? p.sources[c.source + 1].firstRay : p.total;
    if (c.next >= end) enterSource(c);
    const SourceLaunch& s = *c.current;
    const int64_t rays = static_cast<int64_t>(s.rays.size());
    const int64_t offset = c.next - p.sources[c.source].firstRay;
    const int64_t samples = static_cast<int64_t>(s.wavelengths.size());
    const size_t k = static_cast<size_t>(samples - 1 - offset / rays);
    const size_t j = static_cast<size_t>(rays - 1 - offset % rays);
    ++c.next;
    return makeLaunchRay(s, k, j);
}
