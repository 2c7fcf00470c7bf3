// Summing the beam sets of a detector over its pixels within one work
// budget per detector.
#include "detectors/coherent.h"

#include <algorithm>
#include <cmath>

#include "detectors/coherent_pixels.h"
#include "optics/spectrum.h"

namespace {

int32_t pixelOf(double x, double size, double w, int32_t N) {
    const double j = std::floor((size / 2 + x) / w);
    return j >= 0 && j < N ? static_cast<int32_t>(j) : -1;
}

// Power spread evenly over [a, b] into per-pixel lists.
void spreadEvenly(std::vector<double>& with, std::vector<double>& without,
                  std::vector<char>& touched, double a, double b, double power, double size,
                  double w, int32_t N) {
    const double u0 = (a + size / 2) / w, u1 = (b + size / 2) / w;
    if (!(u1 - u0 > 1e-9)) {
        const int32_t j = pixelOf(a, size, w, N);
        if (j >= 0) {
            with[j] += power;
            without[j] += power;
            touched[j] = 1;
        }
        return;
    }
    const double j0 = std::max(std::floor(u0), 0.0), j1 = std::min(std::floor(u1), N - 1.0);
    for (double j = j0; j <= j1; ++j) {
        const double share = power * (std::min(j + 1, u1) - std::max(j, u0)) / (u1 - u0);
        const auto k = static_cast<int32_t>(j);
        with[k] += share;
        without[k] += share;
        touched[k] = 1;
    }
}

void sumSet(DetectorReadout& readout, const SetWork& s, int32_t N, double w, double size,
            CoherentSum& sum, Scratch& scratch) {
    std::vector<double> with(N, 0.0), without(N, 0.0);
    std::vector<char> touched(N, 0);
    const BeamSet& set = *s.set;
    for (int32_t v : s.pointSpans) {
        const CoherentSpan& span = set.spans[v];
        spreadEvenly(with, without, touched, span.from, span.from, span.power, size, w, N);
    }
    // Bands summed without interference, or without a beamlet, put their
    // power where their rays land.
    const auto plain = [&](const FocusBand& band) {
        spreadEvenly(with, without, touched, band.centre - band.spread / 2,
                     band.centre + band.spread / 2, band.power, size, w, N);
    };
    for (int32_t v : s.plainBands) plain(set.bands[v]);
    if (!s.interfere) {
        for (const Wave& v : s.waves)
            if (v.band) plain(set.bands[v.index]);
    }
    scratch.phases.assign(s.waves.size(), BandPhase{});
    for (int32_t i = 0; i < N; ++i) {
        const int32_t* list = s.items.data() + s.first[i];
        const int32_t listed = s.first[i + 1] - s.first[i];
        if (listed == 0) continue;
        touched[i] = 1;
        const double x0 = i * w - size / 2, x1 = x0 + w;
        double pw = 0, pu = 0;
        for (int32_t p = 0; p < listed; ++p) {
            const Wave& v = s.waves[list[p]];
            if (v.band) continue;
            const double power = spanPowerIn(v.span, x0, x1);
            pw += power;
            pu += power;
        }
        if (s.interfere) {
            const PixelMode mode = s.modes[i];
            if (mode == PixelMode::Pairs) {
                double setup = 0, cost = 0;
                planPixel(s, i, w, size, scratch, setup, cost);  // lists the pairs again
                for (const auto& [a, b] : scratch.pairs) {
                    const Wave& p = s.waves[a];
                    const Wave& q = s.waves[b];
                    pw += pairCross(s, p, q, std::max({p.lo, q.lo, x0}), std::min({p.hi, q.hi, x1}));
                }
            } else if (mode == PixelMode::Sampled) {
                samplePixel(s, i, w, size, scratch, pw, pu);
            }
        }
        with[i] += std::max(pw, 0.0);
        without[i] += pu;
    }
    const Rgb c = wavelengthColor(set.wavelength);
    const PixelColour colour{c.r, c.g, c.b};
    for (int32_t i = 0; i < N; ++i) {
        if (!touched[i]) continue;
        addToPixel(readout, i, with[i], colour, set.wavelength);
        sum.with[i] += with[i];
        sum.without[i] += without[i];
    }
}

// Plans every set and shares the budget out: each set's sample count is
// scaled down alike when the sets together ask for more; sets that would
// still overrun it (in key order) are summed without interference.
CoherentWork shareBudget(std::vector<SetWork>& work, int32_t N, double w, double size) {
    CoherentWork plan;
    Scratch scratch;
    double fixed = 0, sampled = 0;
    for (SetWork& s : work) {
        s.pairCost = s.setupCost = s.sampleCost = 0;
        s.modes.assign(N, PixelMode::Exact);
        for (int32_t i = 0; i < N; ++i) {
            if (s.first[i + 1] == s.first[i]) continue;
            double setup = 0, cost = 0;
            s.modes[i] = planPixel(s, i, w, size, scratch, setup, cost);
            if (s.modes[i] == PixelMode::Pairs) {
                s.pairCost += cost;
                ++plan.pairPixels;
            } else if (s.modes[i] == PixelMode::Sampled) {
                s.setupCost += setup;
                s.sampleCost += cost;
                ++plan.sampledPixels;
            }
        }
        fixed += s.pairCost + s.setupCost;
        sampled += s.samplesAsked * s.sampleCost;
    }
    plan.planned = fixed + sampled;
    if (plan.planned > kCoherentWorkBudget && sampled > 0) {
        const double share = std::max(kCoherentWorkBudget - fixed, 0.0) / sampled;
        for (SetWork& s : work)
            s.samples = std::max(static_cast<int32_t>(std::floor(s.samplesAsked * share)), 1);
    }
    for (SetWork& s : work) {
        const double cost = s.pairCost + s.setupCost + s.samples * s.sampleCost;
        if (plan.spent + cost > kCoherentWorkBudget) {
            s.interfere = false;
            ++plan.unsampledSets;
            continue;
        }
        plan.spent += cost;
    }
    return plan;
}

std::vector<SetWork> prepareSets(const std::map<BeamSetKey, BeamSet>& sets, int32_t N, double w,
                                 double size) {
    std::vector<SetWork> work;
    for (const auto& [key, set] : sets) {
        (void)key;
        if (set.spans.empty() && set.bands.empty()) continue;
        work.push_back(prepareSet(set, N, w, size));
    }
    return work;
}

}  // namespace

int32_t samplesPerPixel(const BeamSet& set, double w) {
    double smin = 0, smax = 0;
    bool first = true;
    const auto widen = [&](double slope) {
        if (first || slope < smin) smin = slope;
        if (first || slope > smax) smax = slope;
        first = false;
    };
    for (const CoherentSpan& s : set.spans) {
        widen(s.slopeFrom);
        widen(s.slopeTo);
    }
    for (const FocusBand& b : set.bands) {
        widen(b.slopeLow);
        widen(b.slopeHigh);
    }
    const double lambdaMm = 1e-6 * set.wavelength;
    double need = std::ceil((smax - smin) * w / (lambdaMm / 8));
    // A NaN or runaway need is left to the budget.
    if (!(need <= 1e7)) need = 1e7;
    return std::max<int32_t>(static_cast<int32_t>(need), 8);
}

CoherentWork planCoherentWork(const std::map<BeamSetKey, BeamSet>& sets, int32_t N, double w,
                              double size) {
    std::vector<SetWork> work = prepareSets(sets, N, w, size);
    return shareBudget(work, N, w, size);
}

CoherentSum sumCoherent(DetectorReadout& readout, const std::vector<DetectorHit>& hits,
                        const Bench& bench, int32_t N, double w, double size) {
    CoherentSum sum;
    sum.with.assign(N, 0.0);
    sum.without.assign(N, 0.0);
    int32_t beamCount = 0;
    const std::map<BeamSetKey, BeamSet> sets = buildBeamSets(hits, bench, w, beamCount);
    readout.beamCount = beamCount;
    std::vector<SetWork> work = prepareSets(sets, N, w, size);
    shareBudget(work, N, w, size);
    Scratch scratch;
    for (const SetWork& s : work) sumSet(readout, s, N, w, size, sum, scratch);
    return sum;
}
