#include "detectors/coherent.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "optics/sources.h"
#include "optics/spectrum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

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

void addOuterHalf(std::vector<CoherentSpan>& spans, const DetectorHit& edge,
                  const DetectorHit& inner) {
    const double e = edge.pos + (edge.pos - inner.pos) / 2;
    CoherentSpan s = spanAround(edge, std::min(edge.pos, e), std::max(edge.pos, e), edge.power / 2);
    if (s.to - s.from > 1e-12) spans.push_back(s);
}

// Spans of one run of consecutive rays of a wavefront.
void addRun(std::vector<CoherentSpan>& spans, const std::vector<const DetectorHit*>& run,
            double w) {
    if (run.size() == 1) {
        const DetectorHit& h = *run[0];
        CoherentSpan s = spanAround(h, h.pos - w / 2, h.pos + w / 2, h.power);
        if (s.to - s.from > 1e-12) spans.push_back(s);
        return;
    }
    for (size_t k = 0; k + 1 < run.size(); ++k) {
        const DetectorHit& A = *run[k];
        const DetectorHit& B = *run[k + 1];
        const double power = (A.power + B.power) / 2;
        if (std::fabs(B.pos - A.pos) < 0.02 * w) {
            // The rays cross here: a focus, kept narrow.
            const double c = (A.pos + B.pos) / 2;
            spans.push_back(spanAround(A, c - 0.01 * w, c + 0.01 * w, power));
            continue;
        }
        const DetectorHit& L = A.pos < B.pos ? A : B;
        const DetectorHit& R = A.pos < B.pos ? B : A;
        CoherentSpan s;
        s.from = L.pos;
        s.to = R.pos;
        s.power = power;
        s.linearPath = false;
        s.pathFrom = L.opticalPath;
        s.slopeFrom = L.pathSlope;
        s.pathTo = R.opticalPath;
        s.slopeTo = R.pathSlope;
        s.jones = L.jones;
        s.weightFrom = L.power;
        s.weightTo = R.power;
        spans.push_back(s);
    }
    addOuterHalf(spans, *run.front(), *run[1]);
    addOuterHalf(spans, *run.back(), *run[run.size() - 2]);
}

// A span prepared for sampling: irradiance and optical path as polynomials in
// g = (x - from) / (to - from), so the inner loop evaluates them without
// divisions.
struct SpanSampler {
    double from = 0, to = 0, invLength = 0;
    double i0 = 0, i1 = 0;                  // irradiance at g = 0 and g = 1
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;  // path = c0 + c1 g + c2 g^2 + c3 g^3
};

SpanSampler samplerOf(const CoherentSpan& s) {
    SpanSampler z;
    z.from = s.from;
    z.to = s.to;
    const double d = s.to - s.from;
    const double weights = s.weightFrom + s.weightTo;
    if (d > 0) {
        z.invLength = 1 / d;
        if (weights != 0) {
            z.i0 = s.weightFrom * 2 * s.power / (d * weights);
            z.i1 = s.weightTo * 2 * s.power / (d * weights);
        }
    }
    z.c0 = s.pathFrom;
    if (s.linearPath) {
        z.c1 = s.pathTo - s.pathFrom;
    } else {
        z.c1 = d * s.slopeFrom;
        z.c2 = 3 * (s.pathTo - s.pathFrom) - d * (2 * s.slopeFrom + s.slopeTo);
        z.c3 = 2 * (s.pathFrom - s.pathTo) + d * (s.slopeFrom + s.slopeTo);
    }
    return z;
}

double irradianceAt(const SpanSampler& z, double g) { return z.i0 + g * (z.i1 - z.i0); }

double pathAt(const SpanSampler& z, double g) { return z.c0 + g * (z.c1 + g * (z.c2 + g * z.c3)); }

}  // namespace

double spanIrradiance(const CoherentSpan& s, double x) {
    const SpanSampler z = samplerOf(s);
    return irradianceAt(z, (x - z.from) * z.invLength);
}

double spanPath(const CoherentSpan& s, double x) {
    const SpanSampler z = samplerOf(s);
    return pathAt(z, (x - z.from) * z.invLength);
}

std::map<BeamSetKey, BeamSet> buildBeamSets(const std::vector<DetectorHit>& hits,
                                            const Bench& bench, double w, int32_t& beamCount) {
    // One wavefront per (path, wavelength, source).
    std::map<std::tuple<uint64_t, int64_t, int32_t>, std::vector<const DetectorHit*>> groups;
    for (const DetectorHit& h : hits)
        groups[{h.pathHash, picometres(h.wavelength), h.sourceId}].push_back(&h);

    std::map<BeamSetKey, BeamSet> sets;
    std::map<BeamSetKey, int32_t> paths;
    std::vector<const DetectorHit*> run;
    for (auto& [key, group] : groups) {
        const BeamSetKey setKey{std::get<2>(key), std::get<1>(key)};
        BeamSet& set = sets[setKey];
        ++paths[setKey];
        set.wavelength = group.front()->wavelength;
        const Element* source = findElement(bench, setKey.first);
        if (source) {
            set.coherency = sourceCoherency(*source);
            set.coherenceLen = source->coherenceLen;
        }
        std::stable_sort(
            group.begin(), group.end(),
            [](const DetectorHit* a, const DetectorHit* b) { return a->rayIndex < b->rayIndex; });
        size_t start = 0;
        while (start < group.size()) {
            size_t end = start + 1;
            while (end < group.size() &&
                   int64_t{group[end]->rayIndex} == int64_t{group[end - 1]->rayIndex} + 1)
                ++end;
            run.assign(group.begin() + static_cast<std::ptrdiff_t>(start),
                       group.begin() + static_cast<std::ptrdiff_t>(end));
            addRun(set.spans, run, w);
            start = end;
        }
    }
    beamCount = 0;
    for (const auto& [key, count] : paths) beamCount = std::max(beamCount, count);
    return sets;
}

int32_t samplesPerPixel(const BeamSet& set, int32_t N, double w) {
    double smin = 0, smax = 0;
    bool first = true;
    for (const CoherentSpan& s : set.spans) {
        for (double slope : {s.slopeFrom, s.slopeTo}) {
            if (first || slope < smin) smin = slope;
            if (first || slope > smax) smax = slope;
            first = false;
        }
    }
    const int32_t cap = std::max<int32_t>(2000000 / std::max<int32_t>(N, 1), 8);
    const double lambdaMm = 1e-6 * set.wavelength;
    double need = std::ceil((smax - smin) * w / (lambdaMm / 8));
    // A NaN or runaway need takes the cap.
    if (!(need <= cap)) need = cap;
    return std::max<int32_t>(static_cast<int32_t>(need), 8);
}

CoherentSum sumCoherent(DetectorReadout& readout, const std::vector<DetectorHit>& hits,
                        const Bench& bench, int32_t N, double w, double size) {
    CoherentSum sum;
    sum.with.assign(N, 0.0);
    sum.without.assign(N, 0.0);
    int32_t beamCount = 0;
    const std::map<BeamSetKey, BeamSet> sets = buildBeamSets(hits, bench, w, beamCount);
    readout.beamCount = beamCount;

    // Per-pixel span lists in one flat array (offsets per pixel).
    std::vector<int32_t> first(N + 1), items;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    struct Contribution {
        double amplitude = 0;
        double path = 0;
        int32_t span = 0;  // index into the pixel's list
    };
    std::vector<Contribution> at;
    std::vector<Complex> overlap;  // traceProduct of listed span pairs
    std::vector<SpanSampler> samplers;
    std::vector<const SpanSampler*> listedSamplers;

    for (const auto& [key, set] : sets) {
        (void)key;
        if (set.spans.empty()) continue;
        const double lambdaNm = std::max(set.wavelength, 1e-3);
        const double inverseLambda = 1 / (1e-6 * lambdaNm);  // waves per mm
        const int32_t S = samplesPerPixel(set, N, w);
        const double coherenceLen = set.coherenceLen;

        const int32_t spanCount = static_cast<int32_t>(set.spans.size());
        samplers.clear();
        for (const CoherentSpan& span : set.spans) samplers.push_back(samplerOf(span));
        ranges.assign(spanCount, {0, -1});
        std::fill(first.begin(), first.end(), 0);
        for (int32_t s = 0; s < spanCount; ++s) {
            const CoherentSpan& span = set.spans[s];
            const double j0 = std::max(std::floor((size / 2 + span.from) / w), 0.0);
            const double j1 = std::min(std::floor((size / 2 + span.to) / w), N - 1.0);
            if (!(j0 <= j1)) continue;
            ranges[s] = {static_cast<int32_t>(j0), static_cast<int32_t>(j1)};
            for (int32_t j = ranges[s].first; j <= ranges[s].second; ++j) ++first[j + 1];
        }
        for (int32_t j = 0; j < N; ++j) first[j + 1] += first[j];
        items.assign(first[N], 0);
        std::vector<int32_t> fill(first.begin(), first.end() - 1);
        for (int32_t s = 0; s < spanCount; ++s)
            for (int32_t j = ranges[s].first; j <= ranges[s].second; ++j) items[fill[j]++] = s;

        const Rgb c = wavelengthColor(set.wavelength);
        const PixelColour colour{c.r, c.g, c.b};

        for (int32_t i = 0; i < N; ++i) {
            const int32_t listed = first[i + 1] - first[i];
            if (listed == 0) continue;
            const int32_t* list = items.data() + first[i];
            overlap.resize(static_cast<size_t>(listed) * listed);
            listedSamplers.resize(static_cast<size_t>(listed));
            for (int32_t p = 0; p < listed; ++p) {
                listedSamplers[p] = &samplers[list[p]];
                for (int32_t q = p + 1; q < listed; ++q)
                    overlap[p * listed + q] = traceProduct(set.spans[list[p]].jones, set.coherency,
                                                           set.spans[list[q]].jones);
            }
            double with = 0, without = 0;
            const double x0 = i * w - size / 2, dx = w / S;
            for (int32_t b = 0; b < S; ++b) {
                const double x = x0 + (b + 0.5) * dx;
                at.clear();
                double incoherent = 0;
                for (int32_t p = 0; p < listed; ++p) {
                    const SpanSampler& z = *listedSamplers[p];
                    if (!(z.from <= x && x < z.to)) continue;
                    const double g = (x - z.from) * z.invLength;
                    const double I = std::max(irradianceAt(z, g), 0.0);
                    incoherent += I;
                    at.push_back({std::sqrt(I), pathAt(z, g), p});
                }
                double cross = 0;
                for (size_t p = 0; p < at.size(); ++p) {
                    for (size_t q = p + 1; q < at.size(); ++q) {
                        // Collected in list order, so at[p].span < at[q].span.
                        const Complex O = overlap[at[p].span * listed + at[q].span];
                        if (O == Complex{0, 0}) continue;  // orthogonal states add nothing
                        const double delta = at[p].path - at[q].path;
                        const double ratio = delta / coherenceLen;
                        const double gamma = coherenceLen > 0 ? std::exp(-ratio * ratio) : 0.0;
                        if (!(gamma >= 1e-6)) continue;
                        // Whole waves dropped first: the phase stays small and exact.
                        const double waves = delta * inverseLambda;
                        const double phase = 2 * kPi * (waves - std::nearbyint(waves));
                        cross += 2 * at[p].amplitude * at[q].amplitude * gamma *
                                 (O.real() * std::cos(phase) - O.imag() * std::sin(phase));
                    }
                }
                without += incoherent;
                with += std::max(incoherent + cross, 0.0);
            }
            const double Pw = with / S * w;
            const double Pu = without / S * w;
            addToPixel(readout, i, Pw, colour, set.wavelength);
            sum.with[i] += Pw;
            sum.without[i] += Pu;
        }
    }
    return sum;
}
