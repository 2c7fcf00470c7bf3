// Summing the beam sets of a detector over its pixels within one work
// budget per detector: span powers through difference arrays, the places
// where waves meet pixel by pixel.
#include "detectors/coherent.h"

#include <algorithm>
#include <cmath>

#include "detectors/coherent_pixels.h"
#include "optics/spectrum.h"

namespace {

// Span powers of all sets, per pixel and channel (power, red, green, blue).
// A span puts w I(mid) into every pixel it covers wholly, which is linear
// in the pixel index, so it is added as a constant and a slope term that
// start and stop with it: a span costs the same however many pixels it
// covers. Its two end pixels are added on their own.
struct ExactCanvas {
    int32_t N = 0;
    double w = 0, size = 0;
    std::vector<double> constant[4], slope[4];  // differences: entry j starts at pixel j
};

ExactCanvas exactCanvas(int32_t N, double w, double size) {
    ExactCanvas c;
    c.N = N;
    c.w = w;
    c.size = size;
    for (int ch = 0; ch < 4; ++ch) {
        c.constant[ch].assign(N + 1, 0.0);
        c.slope[ch].assign(N + 1, 0.0);
    }
    return c;
}

// amount + step x j into pixels j0..j1 (clipped to the sensor); returns the
// power added.
double addRun(ExactCanvas& c, double j0, double j1, double amount, double step,
              const double (&weights)[4]) {
    j0 = std::max(j0, 0.0);
    j1 = std::min(j1, c.N - 1.0);
    if (!(j0 <= j1)) return 0;
    const auto a = static_cast<int32_t>(j0), b = static_cast<int32_t>(j1);
    for (int ch = 0; ch < 4; ++ch) {
        c.constant[ch][a] += weights[ch] * amount;
        c.constant[ch][b + 1] -= weights[ch] * amount;
        c.slope[ch][a] += weights[ch] * step;
        c.slope[ch][b + 1] -= weights[ch] * step;
    }
    const double n = b - a + 1;
    return n * amount + step * n * (a + b) / 2;
}

// Irradiance running linearly from ia at a to ib at b (a <= b); a span of
// no width puts `power` at its point. Returns the power that lands on the
// sensor.
double depositLinear(ExactCanvas& c, double a, double b, double ia, double ib, double power,
                     const double (&weights)[4]) {
    const double u0 = (a + c.size / 2) / c.w, u1 = (b + c.size / 2) / c.w;
    if (!(u1 - u0 > 1e-9)) {
        const double j = std::floor(u0);
        return addRun(c, j, j, power, 0, weights);
    }
    const double j0 = std::floor(u0), j1 = std::floor(u1);
    const double slope = (ib - ia) / (b - a);  // per mm
    const auto at = [&](double x) { return ia + (x - a) * slope; };
    if (j0 == j1) return addRun(c, j0, j0, 0.5 * (ia + ib) * (b - a), 0, weights);
    const double e0 = (j0 + 1) * c.w - c.size / 2, e1 = j1 * c.w - c.size / 2;
    double landed = addRun(c, j0, j0, 0.5 * (ia + at(e0)) * (e0 - a), 0, weights);
    landed += addRun(c, j1, j1, 0.5 * (at(e1) + ib) * (b - e1), 0, weights);
    // Whole pixels j0 + 1 .. j1 - 1: w I(-size/2 + (j + 1/2) w).
    landed += addRun(c, j0 + 1, j1 - 1, c.w * at(-c.size / 2 + 0.5 * c.w), c.w * c.w * slope,
                     weights);
    return landed;
}

void flush(const ExactCanvas& c, DetectorReadout& readout, CoherentSum& sum) {
    double constant[4] = {0, 0, 0, 0}, slope[4] = {0, 0, 0, 0};
    std::vector<float>* lists[4] = {&readout.profile, &readout.profileRed, &readout.profileGreen,
                                    &readout.profileBlue};
    for (int32_t j = 0; j < c.N; ++j) {
        for (int ch = 0; ch < 4; ++ch) {
            constant[ch] += c.constant[ch][j];
            slope[ch] += c.slope[ch][j];
            const double value = constant[ch] + slope[ch] * j;
            if (static_cast<size_t>(j) < lists[ch]->size())
                (*lists[ch])[j] += static_cast<float>(value);
            if (ch == 0) {
                sum.with[j] += value;
                sum.without[j] += value;
            }
        }
    }
}

// The spectrum bin of addToPixel, for power added to the pixels in bulk.
void addToSpectrum(DetectorReadout& r, double wavelength, double amount) {
    if (r.spectrum.empty()) return;
    const double f = (wavelength - r.spectrumMin) / (r.spectrumMax - r.spectrumMin) *
                     static_cast<double>(r.spectrum.size());
    if (f >= 0 && f < static_cast<double>(r.spectrum.size()))
        r.spectrum[static_cast<size_t>(f)] += static_cast<float>(amount);
}

// The budget's view of one set.
struct SetPlan {
    int32_t samplesAsked = 8, samples = 8;
    double fixed = 0;       // pairwise pieces and setting up sampled pixels
    double perSample = 0;   // evaluations per sample over all its sampled pixels
    bool interfere = true;
};

// Plans one set by stretches of pixels with the same waves: the first, the
// last and one inside stand for the rest.
SetPlan planSet(const SetWork& s, double w, double size, Scratch& scratch, CoherentWork& work) {
    SetPlan plan;
    plan.samplesAsked = plan.samples = s.samplesAsked;
    PixelSweep sweep;
    while (nextStretch(s, sweep)) {
        if (!needsMore(sweep)) continue;
        const int32_t count = sweep.last - sweep.first + 1;
        const int32_t probes[3] = {sweep.first, sweep.last, sweep.first + 1};
        const double shares[3] = {1.0, count > 1 ? 1.0 : 0.0, std::max(count - 2, 0) * 1.0};
        for (int k = 0; k < 3; ++k) {
            if (shares[k] == 0) continue;
            double setup = 0, cost = 0;
            const PixelMode mode =
                planPixel(s, probes[k], sweep.listed, w, size, scratch, setup, cost, true);
            if (mode == PixelMode::Pairs) {
                plan.fixed += shares[k] * cost;
                work.pairPixels += static_cast<int32_t>(shares[k]);
            } else if (mode == PixelMode::Sampled) {
                plan.fixed += shares[k] * setup;
                plan.perSample += shares[k] * cost;
                work.sampledPixels += static_cast<int32_t>(shares[k]);
            }
        }
    }
    return plan;
}

// Each set's sample count is scaled down alike when the sets together ask
// for more than the budget; sets that would still overrun it (in key order)
// are summed without interference.
void shareBudget(std::vector<SetPlan>& plans, CoherentWork& work) {
    double fixed = 0, sampled = 0;
    for (const SetPlan& p : plans) {
        fixed += p.fixed;
        sampled += p.samplesAsked * p.perSample;
    }
    work.planned = fixed + sampled;
    if (work.planned > kCoherentWorkBudget && sampled > 0) {
        const double share = std::max(kCoherentWorkBudget - fixed, 0.0) / sampled;
        for (SetPlan& p : plans)
            p.samples = std::max(static_cast<int32_t>(std::floor(p.samplesAsked * share)), 1);
    }
    for (SetPlan& p : plans) {
        const double cost = p.fixed + p.samples * p.perSample;
        if (work.spent + cost > kCoherentWorkBudget) {
            p.interfere = false;
            ++work.unsampledSets;
            continue;
        }
        work.spent += cost;
    }
}

// Interference of one set where its waves meet, pixel by pixel, on top of
// the span powers.
void interfere(DetectorReadout& readout, const SetWork& s, double w, double size,
               const PixelColour& colour, CoherentSum& sum, Scratch& scratch) {
    scratch.phases.assign(s.waves.size(), BandPhase{});
    PixelSweep sweep;
    while (nextStretch(s, sweep)) {
        if (!needsMore(sweep)) continue;
        for (int32_t i = sweep.first; i <= sweep.last; ++i) {
            double setup = 0, cost = 0;
            const PixelMode mode =
                sweep.band ? PixelMode::Sampled
                           : planPixel(s, i, sweep.listed, w, size, scratch, setup, cost, false);
            if (mode == PixelMode::Exact) continue;
            const double x0 = i * w - size / 2, x1 = x0 + w;
            double spans = 0;
            for (int32_t v : sweep.listed)
                if (!s.waves[v].band) spans += spanPowerIn(s.waves[v].span, x0, x1);
            double pw = spans, pu = spans;
            if (mode == PixelMode::Pairs) {
                for (const auto& [a, b] : scratch.pairs) {
                    const Wave& p = s.waves[a];
                    const Wave& q = s.waves[b];
                    pw += pairCross(s, p, q, std::max({p.lo, q.lo, x0}),
                                    std::min({p.hi, q.hi, x1}));
                }
            } else {
                samplePixel(s, i, sweep.listed, w, size, scratch, pw, pu);
            }
            // The span powers are in already; a pixel never reads below zero.
            const double extra = std::max(pw, 0.0) - spans;
            addToPixel(readout, i, extra, colour, s.set->wavelength);
            sum.with[i] += extra;
            sum.without[i] += pu - spans;
        }
    }
}

void sumSet(DetectorReadout& readout, SetWork& s, const SetPlan& plan, ExactCanvas& canvas,
            CoherentSum& sum, Scratch& scratch) {
    const BeamSet& set = *s.set;
    const Rgb c = wavelengthColor(set.wavelength);
    const PixelColour colour{c.r, c.g, c.b};
    const double weights[4] = {1, c.r, c.g, c.b};
    double landed = 0;
    for (const CoherentSpan& span : set.spans) {
        const double d = span.to - span.from, ends = span.weightFrom + span.weightTo;
        const double scale = d > 0 && ends != 0 ? 2 * span.power / (d * ends) : 0;
        landed += depositLinear(canvas, span.from, span.to, span.weightFrom * scale,
                                span.weightTo * scale, span.power, weights);
    }
    // Bands summed without interference, or without a beamlet, put their
    // power evenly where their rays land.
    const auto plain = [&](const FocusBand& band) {
        const double a = band.centre - band.spread / 2, b = band.centre + band.spread / 2;
        const double I = band.spread > 0 ? band.power / band.spread : 0;
        landed += depositLinear(canvas, a, b, I, I, band.power, weights);
    };
    for (int32_t v : s.plainBands) plain(set.bands[v]);
    if (!plan.interfere) {
        for (const Wave& v : s.waves)
            if (v.band) plain(set.bands[v.index]);
    }
    addToSpectrum(readout, set.wavelength, landed);
    if (plan.interfere) {
        s.samples = plan.samples;
        interfere(readout, s, canvas.w, canvas.size, colour, sum, scratch);
    }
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

namespace {

// Every set planned (keeping only its figures) and the budget shared out.
std::vector<SetPlan> planSets(const std::vector<BeamSet>& sets, int32_t N, double w, double size,
                              SetWork& s, Scratch& scratch, CoherentWork& work) {
    std::vector<SetPlan> plans;
    for (const BeamSet& set : sets) {
        prepareSet(set, N, w, size, s);
        plans.push_back(planSet(s, w, size, scratch, work));
    }
    shareBudget(plans, work);
    return plans;
}

}  // namespace

CoherentWork planCoherentWork(const std::vector<BeamSet>& sets, int32_t N, double w,
                              double size) {
    CoherentWork work;
    Scratch scratch;
    SetWork s;
    planSets(sets, N, w, size, s, scratch, work);
    return work;
}

CoherentSum sumCoherent(DetectorReadout& readout, const std::vector<DetectorHit>& hits,
                        const Bench& bench, int32_t N, double w, double size) {
    CoherentSum sum;
    sum.with.assign(N, 0.0);
    sum.without.assign(N, 0.0);
    int32_t beamCount = 0;
    const std::vector<BeamSet> sets = buildBeamSets(hits, bench, w, beamCount);
    readout.beamCount = beamCount;

    // Plan every set first, then sum them.
    CoherentWork work;
    Scratch scratch;
    SetWork s;
    const std::vector<SetPlan> plans = planSets(sets, N, w, size, s, scratch, work);
    ExactCanvas canvas = exactCanvas(N, w, size);
    size_t k = 0;
    for (const BeamSet& set : sets) {
        prepareSet(set, N, w, size, s);
        sumSet(readout, s, plans[k++], canvas, sum, scratch);
    }
    flush(canvas, readout, sum);
    return sum;
}
