// Building the wavefronts of the coherent summation from the hits: runs of
// neighbouring rays become spans of the face, or focus bands where the rays
// cross near it.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "detectors/coherent.h"
#include "detectors/coherent_fields.h"
#include "optics/sources.h"

namespace {

using Run = std::vector<const DetectorHit*>;

int64_t picometres(double wavelength) {
    return static_cast<int64_t>(std::llround(1000.0 * wavelength));
}

// Linear path through one hit, over [from, to].
void linearPathThrough(CoherentSpan& s, const DetectorHit& h) {
    s.linearPath = true;
    s.slopeFrom = s.slopeTo = h.pathSlope;
    s.pathFrom = h.opticalPath + h.pathSlope * (s.from - h.pos);
    s.pathTo = h.opticalPath + h.pathSlope * (s.to - h.pos);
}

CoherentSpan spanAround(const DetectorHit& h, double from, double to, double power) {
    CoherentSpan s;
    s.from = from;
    s.to = to;
    s.power = power;
    linearPathThrough(s, h);
    s.jones = h.jones;
    return s;
}

CoherentSpan pairSpan(const DetectorHit& a, const DetectorHit& b) {
    const DetectorHit& L = a.pos <= b.pos ? a : b;
    const DetectorHit& R = a.pos <= b.pos ? b : a;
    CoherentSpan s;
    s.from = L.pos;
    s.to = R.pos;
    s.power = (a.power + b.power) / 2;
    s.linearPath = false;
    s.pathFrom = L.opticalPath;
    s.slopeFrom = L.pathSlope;
    s.pathTo = R.opticalPath;
    s.slopeTo = R.pathSlope;
    s.jones = L.jones;
    s.weightFrom = L.power;
    s.weightTo = R.power;
    return s;
}

// The outer half of an end ray, continuing its wavefront half-way to where
// a next ray would be: along the face, or in slope at a focus.
void addOuterHalf(BeamSet& set, const DetectorHit& edge, const DetectorHit& inner,
                  bool atFocus) {
    if (!atFocus) {
        const double e = edge.pos + (edge.pos - inner.pos) / 2;
        CoherentSpan s =
            spanAround(edge, std::min(edge.pos, e), std::max(edge.pos, e), edge.power / 2);
        if (s.to - s.from > 1e-12) set.spans.push_back(s);
        return;
    }
    const double e = edge.pathSlope + (edge.pathSlope - inner.pathSlope) / 2;
    FocusBand b;
    b.slopeLow = std::min(edge.pathSlope, e);
    b.slopeHigh = std::max(edge.pathSlope, e);
    b.power = edge.power / 2;
    b.centre = edge.pos;
    b.path = edge.opticalPath;  // every slope of the band passes through the ray's point
    b.jones = edge.jones;
    if (b.slopeHigh - b.slopeLow > 1e-12) set.bands.push_back(b);
}

// Relative amplitude density in slope at ray j of rays a..b: its power over
// the slope it spans within the band.
double slopeAmplitude(const Run& run, size_t a, size_t b, size_t j) {
    const double left = j > a ? std::fabs(run[j]->pathSlope - run[j - 1]->pathSlope) : 0;
    const double right = j < b ? std::fabs(run[j + 1]->pathSlope - run[j]->pathSlope) : 0;
    const double span = (j > a && j < b) ? 0.5 * (left + right) : left + right;
    return span > 0 ? std::sqrt(std::max(run[j]->power, 0.0) / span) : 0;
}

// Rays a..b of a run of focus pairs make one band when their slopes run one
// way, they land within a quarter of the band's interference period of each
// other (its phase stays linear in slope), and their amplitudes lie on a
// line in slope within 5 %.
bool formOneBand(const Run& run, size_t a, size_t b, double lambdaMm) {
    if (b == a + 1) return true;
    const double direction = run[a + 1]->pathSlope - run[a]->pathSlope;
    double lo = run[a]->pos, hi = lo;
    for (size_t j = a; j < b; ++j) {
        if (!((run[j + 1]->pathSlope - run[j]->pathSlope) * direction > 0)) return false;
        lo = std::min(lo, run[j + 1]->pos);
        hi = std::max(hi, run[j + 1]->pos);
    }
    const double slopes = std::fabs(run[b]->pathSlope - run[a]->pathSlope);
    if (!((hi - lo) * slopes <= lambdaMm / 4)) return false;
    const double first = slopeAmplitude(run, a, b, a), last = slopeAmplitude(run, a, b, b);
    double top = std::max(first, last);
    for (size_t j = a + 1; j < b; ++j) top = std::max(top, slopeAmplitude(run, a, b, j));
    for (size_t j = a + 1; j < b; ++j) {
        const double t = (run[j]->pathSlope - run[a]->pathSlope) /
                         (run[b]->pathSlope - run[a]->pathSlope);
        const double line = first + t * (last - first);
        if (!(std::fabs(slopeAmplitude(run, a, b, j) - line) <= 0.05 * top)) return false;
    }
    return true;
}

// The band of rays a..b. Its plane waves meet where its middle slope's ray
// lands; the path there follows the cubic (in slope) through the two
// neighbouring rays, whose intercepts path - slope x pos change with slope
// at the rate -pos.
FocusBand bandOf(const Run& run, size_t a, size_t b) {
    FocusBand band;
    const DetectorHit& A = *run[a];
    const DetectorHit& B = *run[b];
    band.slopeLow = std::min(A.pathSlope, B.pathSlope);
    band.slopeHigh = std::max(A.pathSlope, B.pathSlope);
    const double wa = slopeAmplitude(run, a, b, a), wb = slopeAmplitude(run, a, b, b);
    band.weightLow = A.pathSlope <= B.pathSlope ? wa * wa : wb * wb;
    band.weightHigh = A.pathSlope <= B.pathSlope ? wb * wb : wa * wa;
    double lo = A.pos, hi = A.pos;
    for (size_t j = a; j < b; ++j) {
        band.power += (run[j]->power + run[j + 1]->power) / 2;
        lo = std::min(lo, run[j + 1]->pos);
        hi = std::max(hi, run[j + 1]->pos);
    }
    band.spread = hi - lo;
    band.jones = A.jones;

    const double mid = 0.5 * (A.pathSlope + B.pathSlope);
    size_t j = a;
    while (j + 1 < b && (run[j + 1]->pathSlope - mid) * (B.pathSlope - A.pathSlope) < 0) ++j;
    const DetectorHit& P = *run[j];
    const DetectorHit& Q = *run[j + 1];
    const double d = Q.pathSlope - P.pathSlope;
    const double t = std::clamp((mid - P.pathSlope) / d, 0.0, 1.0);
    const double t2 = t * t, t3 = t2 * t;
    const double ip = P.opticalPath - P.pathSlope * P.pos;
    const double iq = Q.opticalPath - Q.pathSlope * Q.pos;
    const double intercept = (2 * t3 - 3 * t2 + 1) * ip + (t3 - 2 * t2 + t) * d * -P.pos +
                             (3 * t2 - 2 * t3) * iq + (t3 - t2) * d * -Q.pos;
    band.centre = P.pos + t * (Q.pos - P.pos);
    band.path = intercept + mid * band.centre;
    return band;
}

// Pieces of one run of consecutive rays of a wavefront.
void addRun(BeamSet& set, const Run& run, double w) {
    if (run.size() == 1) {
        const DetectorHit& h = *run[0];
        CoherentSpan s = spanAround(h, h.pos - w / 2, h.pos + w / 2, h.power);
        if (s.to - s.from > 1e-12) set.spans.push_back(s);
        return;
    }
    const double lambdaMm = 1e-6 * run[0]->wavelength;
    const size_t pairs = run.size() - 1;
    std::vector<bool> focus(pairs);
    for (size_t k = 0; k < pairs; ++k) focus[k] = raysCrossAtFocus(*run[k], *run[k + 1]);
    size_t k = 0;
    while (k < pairs) {
        if (!focus[k]) {
            set.spans.push_back(pairSpan(*run[k], *run[k + 1]));
            ++k;
            continue;
        }
        size_t end = k;  // last ray of this block of focus pairs
        while (end < pairs && focus[end]) ++end;
        size_t a = k;
        while (a < end) {
            size_t b = a + 1;
            while (b < end && formOneBand(run, a, b + 1, lambdaMm)) ++b;
            set.bands.push_back(bandOf(run, a, b));
            a = b;
        }
        k = end;
    }
    addOuterHalf(set, *run.front(), *run[1], focus.front());
    addOuterHalf(set, *run.back(), *run[run.size() - 2], focus.back());
}

}  // namespace

bool raysCrossAtFocus(const DetectorHit& a, const DetectorHit& b) {
    const double lambdaMm = 1e-6 * a.wavelength;
    const double dx = std::fabs(b.pos - a.pos);
    const double ds = std::fabs(b.pathSlope - a.pathSlope);
    const double travelled = 0.5 * (a.opticalPath + b.opticalPath);
    return dx * ds < lambdaMm && dx < 0.5 * travelled * ds;
}

double spanIrradiance(const CoherentSpan& s, double x) {
    const SpanSampler z = spanSampler(s);
    return irradianceAtG(z, spanG(z, x));
}

double spanPath(const CoherentSpan& s, double x) {
    const SpanSampler z = spanSampler(s);
    return pathAtG(z, spanG(z, x));
}

Complex bandAmplitude(const FocusBand& band, double wavelength, double x, double reference) {
    const BandSampler z = bandSampler(band, wavelength);
    const double inverseLambda = 1 / (1e-6 * wavelength);
    const double phase = wavePhase(bandPathAt(z, x) - reference, inverseLambda);
    return cmul(bandEnvelope(z, 2 * kPi * inverseLambda, x), {std::cos(phase), std::sin(phase)});
}

std::vector<BeamSet> buildBeamSets(const std::vector<DetectorHit>& hits,
                                            const Bench& bench, double w, int32_t& beamCount) {
    // One wavefront per (path, wavelength, source), its rays in ray order
    // (arrival order among equal indices); the wavefronts of a set follow
    // each other in path order. One sort of the hits.
    struct Keyed {
        int32_t source;
        int64_t wavelength;
        uint64_t path;
        int32_t ray;
        size_t arrival;
    };
    std::vector<Keyed> keyed(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        keyed[i] = {hits[i].sourceId, picometres(hits[i].wavelength), hits[i].pathHash,
                    hits[i].rayIndex, i};
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.source, a.wavelength, a.path, a.ray, a.arrival) <
               std::tie(b.source, b.wavelength, b.path, b.ray, b.arrival);
    });

    std::vector<BeamSet> sets;
    beamCount = 0;
    const Element* source = nullptr;
    int32_t sourceId = 0;
    Run run;
    size_t start = 0;
    while (start < keyed.size()) {
        const Keyed& head = keyed[start];
        BeamSet& set = sets.emplace_back();
        set.sourceId = head.source;
        set.wavelengthKey = head.wavelength;
        // Its hits, and its runs of consecutive rays: each run gives a span
        // per ray and one more.
        size_t setEnd = start, runs = 0;
        while (setEnd < keyed.size() && keyed[setEnd].source == head.source &&
               keyed[setEnd].wavelength == head.wavelength) {
            const Keyed& k = keyed[setEnd];
            if (setEnd == start || k.path != keyed[setEnd - 1].path ||
                int64_t{k.ray} != int64_t{keyed[setEnd - 1].ray} + 1)
                ++runs;
            ++setEnd;
        }
        set.spans.reserve(setEnd - start + runs);
        if (start == 0 || head.source != sourceId) {
            sourceId = head.source;
            source = findElement(bench, sourceId);
        }
        if (source) {
            set.coherency = sourceCoherency(*source);
            set.coherenceLen = source->coherenceLen;
        }
        int32_t paths = 0;
        while (start < setEnd) {
            // One wavefront: the hits of one path.
            size_t end = start + 1;
            while (end < setEnd && keyed[end].path == keyed[start].path) ++end;
            ++paths;
            set.wavelength = hits[keyed[start].arrival].wavelength;
            // Runs of consecutive ray indices.
            size_t from = start;
            while (from < end) {
                size_t to = from + 1;
                while (to < end && int64_t{keyed[to].ray} == int64_t{keyed[to - 1].ray} + 1) ++to;
                run.clear();
                for (size_t k = from; k < to; ++k) run.push_back(&hits[keyed[k].arrival]);
                addRun(set, run, w);
                from = to;
            }
            start = end;
        }
        beamCount = std::max(beamCount, paths);
    }
    return sets;
}
