#include "detectors/broadband_fill.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <vector>

#include "detectors/broadband_canvas.h"
#include "optics/spectrum.h"

namespace {

// Sub-steps one readout may paint. The rule (one per 0.2 nm and one per half
// pixel the position moves) asks a bench of thousands of broadband rays on a
// fine sensor for hundreds of millions; past this budget every band gets its
// share of it, and each of its thinned steps paints its footprint swept over
// the stretch it moves, so that the band stays continuous and even.
constexpr double kStepBudget = 1e6;

// Where the band λ0..λ1 of one launch ray lies, between its two samples A
// and B: position, footprint and power per unit weight are interpolated
// linearly in wavelength between their centres (extrapolated beyond them at
// the ends of a run), except that the power steps at a dichroic edge. Plain
// numbers, so that the loops over the sub-steps keep them in registers.
struct Band {
    double l0 = 0, l1 = 0;
    double cA = 0, D = 0;      // t = (λ - centre of A) · D, D = 0 when the centres agree
    double pos = 0, dPos = 0;  // A's position and its change from A to B
    double lowA = 0, dLow = 0, highA = 0, dHigh = 0;  // footprint offsets likewise
    double qA = 0, qB = 0;                            // power per unit weight of A and B
    bool stepEdge = false;  // a dichroic edge at the top of A's bin, at `edge`
    double edge = 0;
    bool still = false;  // the same position and footprint at A and B

    double at(double lambda) const { return (lambda - cA) * D; }
    double low(double t) const { return pos + t * dPos + (lowA + t * dLow); }
    double high(double t) const { return pos + t * dPos + (highA + t * dHigh); }
    double ramp(double lambda) const { return std::max(0.0, qA + at(lambda) * (qB - qA)); }
    double step(double lambda) const { return edge > lambda ? qA : qB; }
    double perWeight(double lambda) const { return stepEdge ? step(lambda) : ramp(lambda); }
};

Band bandOf(const SpectrumBins& bins, const BandRecord& A, const BandRecord& B, double l0,
            double l1) {
    const size_t ia = static_cast<size_t>(A.sampleIndex);
    Band band;
    band.l0 = l0;
    band.l1 = l1;
    band.cA = bins.binCentre[ia];
    const double cB = bins.binCentre[static_cast<size_t>(B.sampleIndex)];
    band.D = band.cA == cB ? 0.0 : 1.0 / (cB - band.cA);
    band.pos = A.pos;
    band.dPos = B.pos - A.pos;
    band.lowA = A.a;
    band.dLow = B.a - A.a;
    band.highA = A.b;
    band.dHigh = B.b - A.b;
    band.qA = A.powerPerWeight;
    band.qB = B.powerPerWeight;
    band.stepEdge = B.sampleIndex == A.sampleIndex + 1 && bins.edgeFollows[ia];
    band.edge = bins.binHigh[ia];
    band.still = B.pos == A.pos && B.a == A.a && B.b == A.b;
    return band;
}

// Sub-steps the rule asks for: at least one per 0.2 nm and one per half
// pixel that the position moves, 1..4000; none for an empty band.
int stepsFor(const Band& band, double w) {
    const double span = band.l1 - band.l0;
    if (!(span > 0)) return 0;
    double count = std::ceil(std::max(std::fabs(band.dPos * band.D) * span / (w / 2), span / 0.2));
    if (!(count >= 1)) count = 1;
    if (count > 4000) count = 4000;
    return static_cast<int>(count);
}

// Pixel coordinates [u0, u1] of each sub-step's footprint (pixels w wide on
// a sensor 2·halfSize wide), its power and its power per pixel. One plain
// loop for each kind of band, over lists that do not overlap, so it runs two
// steps at a time.
template <bool kStepEdge>
void stepSpans(const Band band, const StepTable& table, double halfSize, double w,
               double* __restrict U0, double* __restrict U1, double* __restrict P,
               double* __restrict density) {
    const double* __restrict lambdas = table.lambda.data();
    const double* __restrict weights = table.weight.data();
    const size_t steps = table.lambda.size();
    for (size_t i = 0; i < steps; ++i) {
        const double lambda = lambdas[i];
        const double t = band.at(lambda);
        const double f0 = band.low(t), f1 = band.high(t);
        const double p = weights[i] * (kStepEdge ? band.step(lambda) : band.ramp(lambda));
        const double u0 = (std::min(f0, f1) + halfSize) / w;
        const double u1 = (std::max(f0, f1) + halfSize) / w;
        U0[i] = u0;
        U1[i] = u1;
        P[i] = p;
        density[i] = p / (u1 - u0);
    }
}

// Paints one band in `count` sub-steps; `swept` when the count is below the
// rule's.
void spreadBand(FillCanvas& c, const Element& source, const SpectrumBins& bins, const Band& band,
                int count, bool swept) {
    const StepTable& table = stepTable(c, source, bins, band.l0, band.l1, count);
    const size_t steps = table.steps.size();
    if (band.still) {
        // The footprint stays put (no dispersion, or a lone sample): every
        // sub-step covers the same pixels in the same proportions, so they
        // are painted at once in their mixed colour.
        double total = 0;
        FillColour mix;
        for (size_t i = 0; i < steps; ++i) {
            const double p = table.weight[i] * band.perWeight(table.lambda[i]);
            if (!(p > 0)) continue;
            const FillColour& colour = table.steps[i].colour;
            total += p;
            mix.r += p * colour.r;
            mix.g += p * colour.g;
            mix.b += p * colour.b;
        }
        if (!(total > 0)) return;
        mix = {mix.r / total, mix.g / total, mix.b / total};
        const double landed = deposit(c, band.pos + band.lowA, band.pos + band.highA, mix, total);
        const double share = landed / total;
        for (size_t i = 0; i < steps; ++i) {
            const double p = table.weight[i] * band.perWeight(table.lambda[i]);
            if (p > 0) addStepSpectrum(c, table, i, p * share);
        }
        return;
    }

    if (swept) {
        // Fewer steps than the rule asks for: each paints its footprint swept
        // over the stretch it moves while the step lasts.
        const double halfStep = (band.l1 - band.l0) / count / 2;
        auto pixel = [&](double mm) { return (mm + c.size / 2) / c.w; };
        auto centre = [&](double t) { return (band.low(t) + band.high(t)) / 2; };
        for (size_t i = 0; i < steps; ++i) {
            const double lambda = table.lambda[i];
            const double t = band.at(lambda);
            const double moved =
                centre(band.at(lambda + halfStep)) - centre(band.at(lambda - halfStep));
            const double p = table.weight[i] * band.perWeight(lambda);
            const double landed =
                depositSwept(c, pixel(centre(t)), (band.high(t) - band.low(t)) / c.w, moved / c.w,
                             p, table.steps[i].colour);
            if (landed > 0) addStepSpectrum(c, table, i, landed);
        }
        return;
    }

    // First where every sub-step lands and with what power, in a loop whose
    // divisions overlap; then the painting.
    c.stepU0.resize(steps);
    c.stepU1.resize(steps);
    c.stepPower.resize(steps);
    c.stepDensity.resize(steps);
    double* U0 = c.stepU0.data();
    double* U1 = c.stepU1.data();
    double* P = c.stepPower.data();
    double* density = c.stepDensity.data();
    const double halfSize = c.size / 2;
    if (band.stepEdge)
        stepSpans<true>(band, table, halfSize, c.w, U0, U1, P, density);
    else
        stepSpans<false>(band, table, halfSize, c.w, U0, U1, P, density);
    for (size_t i = 0; i < steps; ++i) {
        const double landed = depositSpan(c, U0[i], U1[i], P[i], density[i], table.steps[i].colour);
        if (landed > 0) addStepSpectrum(c, table, i, landed);
    }
}

// Calls visit(band) for each stretch of the band between a launch ray's
// samples: runs of consecutive samples are interpolated from centre to
// centre and extrapolated to the outer bin edges; a dichroic edge after a
// bin splits the stretch there; a lone sample fills its own bin.
template <class Visit>
void forEachBand(const SpectrumBins& bins, std::span<const BandRecord> records, Visit&& visit) {
    const auto& lo = bins.binLow;
    const auto& hi = bins.binHigh;
    const auto& centre = bins.binCentre;
    auto band = [&](size_t a, size_t b, double l0, double l1) {
        visit(bandOf(bins, records[a], records[b], l0, l1));
    };
    size_t r0 = 0;
    while (r0 < records.size()) {
        size_t r1 = r0;
        while (r1 + 1 < records.size() &&
               records[r1 + 1].sampleIndex == records[r1].sampleIndex + 1)
            ++r1;
        const size_t k0 = static_cast<size_t>(records[r0].sampleIndex);
        const size_t k1 = static_cast<size_t>(records[r1].sampleIndex);
        if (r0 == r1) {
            band(r0, r0, lo[k0], hi[k0]);
        } else {
            band(r0, r0 + 1, lo[k0], centre[k0]);
            for (size_t j = r0; j < r1; ++j) {
                const size_t k = static_cast<size_t>(records[j].sampleIndex);
                if (bins.edgeFollows[k]) {
                    band(j, j + 1, centre[k], hi[k]);
                    band(j, j + 1, lo[k + 1], centre[k + 1]);
                } else {
                    band(j, j + 1, centre[k], centre[k + 1]);
                }
            }
            band(r1 - 1, r1, centre[k1], hi[k1]);
        }
        r0 = r1 + 1;
    }
}

// The launch rays in key order, each as a run of records sorted by sample
// index (arrival order among equals), and for each source its bins (sampled
// once per source: that walks the whole bench).
struct LaunchRay {
    size_t first = 0, count = 0;  // in Launches::records
};
struct SourceRays {
    const Element* source = nullptr;
    SpectrumBins bins;
    size_t firstRay = 0, rayCount = 0;  // in Launches::rays
};
struct Launches {
    std::vector<BandRecord> records;
    std::vector<LaunchRay> rays;
    std::vector<SourceRays> sources;
};

Launches launchesOf(const Bench& bench, const std::vector<BandSample>& samples, SpectrumCache* spectra) {
    // One sort of small keys instead of a map of lists: a bench of many
    // broadband rays has hundreds of thousands of samples.
    struct Key {
        int32_t sourceId;
        int32_t sampleIndex;
        uint64_t rayHash;
        size_t arrival;
        auto tie() const { return std::tie(sourceId, rayHash, sampleIndex, arrival); }
    };
    std::vector<Key> keys;
    keys.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const BandSample& s = samples[i];
        if (s.source) keys.push_back({s.sourceId, s.record.sampleIndex, s.rayHash, i});
    }
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.tie() < b.tie(); });

    Launches out;
    out.records.reserve(keys.size());
    for (size_t k = 0; k < keys.size();) {
        const BandSample& first = samples[keys[k].arrival];
        size_t end = k + 1;
        while (end < keys.size() && keys[end].sourceId == keys[k].sourceId &&
               keys[end].rayHash == keys[k].rayHash)
            ++end;
        if (out.sources.empty() || out.sources.back().source != first.source) {
            out.sources.push_back(
                {first.source,
                 spectra ? sampleSpectrum(*first.source, bench, *spectra) : sampleSpectrum(*first.source, bench),
                 out.rays.size(), 0});
        }
        SourceRays& source = out.sources.back();
        // Samples outside the source's bins are dropped; a source with no
        // positive weight gets no fill-in.
        const int32_t binCount = static_cast<int32_t>(source.bins.binCentre.size());
        if (source.bins.rawTotal > 0) {
            LaunchRay ray{out.records.size(), 0};
            for (size_t j = k; j < end; ++j) {
                const BandRecord& rec = samples[keys[j].arrival].record;
                if (rec.sampleIndex < 0 || rec.sampleIndex >= binCount) continue;
                out.records.push_back(rec);
                ++ray.count;
            }
            out.rays.push_back(ray);
            ++source.rayCount;
        }
        k = end;
    }
    return out;
}

}  // namespace

void fillBroadband(DetectorReadout& r, double size, const Bench& bench,
                   const std::vector<BandSample>& samples, SpectrumCache* spectra) {
    if (samples.empty()) return;
    const int32_t N = static_cast<int32_t>(r.profile.size());
    const double w = size / N;
    const Launches launches = launchesOf(bench, samples, spectra);
    auto forEachRay = [&](auto&& visit) {
        for (const SourceRays& s : launches.sources) {
            for (size_t i = s.firstRay; i < s.firstRay + s.rayCount; ++i) {
                const LaunchRay& ray = launches.rays[i];
                visit(s,
                      std::span<const BandRecord>(launches.records.data() + ray.first, ray.count));
            }
        }
    };
    double planned = 0;
    forEachRay([&](const SourceRays& s, std::span<const BandRecord> records) {
        forEachBand(s.bins, records, [&](const Band& band) { planned += stepsFor(band, w); });
    });
    const double share = planned > kStepBudget ? kStepBudget / planned : 1.0;

    FillCanvas canvas;
    resetCanvas(canvas, N, size, r);
    forEachRay([&](const SourceRays& s, std::span<const BandRecord> records) {
        forEachBand(s.bins, records, [&](const Band& band) {
            const int rule = stepsFor(band, w);
            if (rule == 0) return;
            const int count = std::max(1, static_cast<int>(std::ceil(rule * share)));
            spreadBand(canvas, *s.source, s.bins, band, count, count < rule);
        });
    });
    flushCanvas(canvas, r);
}
