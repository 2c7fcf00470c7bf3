#include "detectors/broadband_fill.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "optics/spectrum.h"

namespace {

// Accumulates the broadband fill-in. A sub-step's footprint often spans many
// pixels at the same density, so the whole pixels are added as a run through
// difference lists and only the two partial end pixels directly: the cost
// per sub-step no longer grows with the footprint. A coverage count keeps
// pixels that no run reached at exactly zero.
struct FillCanvas {
    struct Colour {
        double r = 0, g = 0, b = 0;
    };

    int32_t n = 0;
    double size = 0, w = 0;
    std::vector<double> direct;  // 4 per pixel: power, red, green, blue
    std::vector<double> run;     // 4 per pixel + 4: difference lists of the runs
    std::vector<int32_t> cover;  // n + 1: difference list of the run count
    std::vector<double> spectrum;
    double spectrumMin = 0, spectrumMax = 0;
    bool used = false;

    // What a sub-step's wavelength gives, independent of the ray: the
    // spectral weight (times h / rawTotal), the colour and its share of each
    // spectrum bin. Groups of one source mostly divide the same intervals
    // alike, so the tables are shared.
    struct Piece {
        int32_t bin = 0;
        double share = 0;
    };
    struct Step {
        double lambda = 0;
        double weight = 0;
        Colour colour;
        uint32_t firstPiece = 0, pieceCount = 0;  // none: off the histogram
    };
    struct Table {
        std::vector<Step> steps;
        std::vector<Piece> pieces;
    };
    std::map<std::tuple<int32_t, double, double, int>, Table> tables;

    // A sub-step stands for the h-wide stretch around its wavelength; put
    // into the single bin of its centre, steps of 0.2 nm in bins of another
    // width would paint a flat lamp as a comb. So its power is shared over
    // the bins that stretch overlaps (clipped to the histogram, the whole
    // power kept), and only a centre off the histogram loses it, as before.
    void addPieces(Table& table, Step& st, double h) {
        const double binCount = static_cast<double>(spectrum.size());
        const double scale = binCount / (spectrumMax - spectrumMin);
        const double centre = (st.lambda - spectrumMin) * scale;
        st.firstPiece = static_cast<uint32_t>(table.pieces.size());
        if (!(centre >= 0 && centre < binCount)) return;
        const double f0 = std::max((st.lambda - h / 2 - spectrumMin) * scale, 0.0);
        const double f1 = std::min((st.lambda + h / 2 - spectrumMin) * scale, binCount);
        const double length = f1 - f0;
        const int32_t first = static_cast<int32_t>(f0);
        const int32_t last = std::min(static_cast<int32_t>(f1), static_cast<int32_t>(binCount) - 1);
        if (!(length > 1e-9) || first >= last) {
            table.pieces.push_back({static_cast<int32_t>(centre), 1.0});
        } else {
            for (int32_t b = first; b <= last; ++b) {
                const double overlap = std::min(b + 1.0, f1) - std::max(static_cast<double>(b), f0);
                if (overlap > 0) table.pieces.push_back({b, overlap / length});
            }
        }
        st.pieceCount = static_cast<uint32_t>(table.pieces.size()) - st.firstPiece;
    }

    const Table& table(const Element& source, const SpectrumBins& bins, double l0, double l1,
                       int n) {
        auto [it, fresh] = tables.try_emplace({source.id, l0, l1, n});
        Table& t = it->second;
        if (!fresh) return t;
        const double h = (l1 - l0) / n;
        t.steps.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Step& st = t.steps[static_cast<size_t>(i)];
            st.lambda = l0 + (i + 0.5) * h;
            st.weight = spectralWeight(source, st.lambda) * h / bins.rawTotal;
            const Rgb c = wavelengthColor(st.lambda);
            st.colour = {c.r, c.g, c.b};
            addPieces(t, st, h);
        }
        return t;
    }

    void addSpectrum(const Table& t, const Step& st, double power) {
        for (uint32_t k = 0; k < st.pieceCount; ++k) {
            const Piece& piece = t.pieces[st.firstPiece + k];
            spectrum[static_cast<size_t>(piece.bin)] += power * piece.share;
        }
    }

    void reset(int32_t pixels, double sensor, size_t bins, double lo, double hi) {
        spectrumMin = lo;
        spectrumMax = hi;
        n = pixels;
        size = sensor;
        w = sensor / pixels;
        direct.assign(4 * static_cast<size_t>(n), 0.0);
        run.assign(4 * (static_cast<size_t>(n) + 1), 0.0);
        cover.assign(static_cast<size_t>(n) + 1, 0);
        spectrum.assign(bins, 0.0);
    }

    void addPixel(int32_t j, double amount, const Colour& c) {
        double* d = &direct[4 * static_cast<size_t>(j)];
        d[0] += amount;
        d[1] += amount * c.r;
        d[2] += amount * c.g;
        d[3] += amount * c.b;
    }

    // Same shares as depositPower; the colour of the wavelength comes
    // precomputed and the spectrum is left to the caller. Returns the power
    // that landed on the sensor.
    double deposit(double from, double to, const Colour& c, double power) {
        if (!(power > 0)) return 0;
        const double u0 = (std::min(from, to) + size / 2) / w;
        const double u1 = (std::max(from, to) + size / 2) / w;
        if (!std::isfinite(u0) || !std::isfinite(u1)) return 0;
        double landed = 0;
        if (u1 - u0 < 0.001) {
            const double j = std::floor(u0);
            if (!(j >= 0 && j < n)) return 0;
            addPixel(static_cast<int32_t>(j), power, c);
            landed = power;
        } else {
            const double jFirst = std::max(std::floor(u0), 0.0);
            const double jLast = std::min(std::floor(u1), n - 1.0);
            if (jFirst > jLast) return 0;
            const double density = power / (u1 - u0);
            const int32_t a = static_cast<int32_t>(jFirst), b = static_cast<int32_t>(jLast);
            // End pixels may be partial; everything between is covered whole.
            for (int32_t j : {a, b}) {
                const double overlap = std::min(j + 1.0, u1) - std::max(static_cast<double>(j), u0);
                if (overlap > 0) {
                    addPixel(j, density * overlap, c);
                    landed += density * overlap;
                }
                if (a == b) break;
            }
            if (b - a >= 2) {
                double* start = &run[4 * (static_cast<size_t>(a) + 1)];
                double* stop = &run[4 * static_cast<size_t>(b)];
                const double share[4] = {density, density * c.r, density * c.g, density * c.b};
                for (int k = 0; k < 4; ++k) {
                    start[k] += share[k];
                    stop[k] -= share[k];
                }
                ++cover[a + 1];
                --cover[b];
                landed += density * (b - a - 1);
            }
        }
        used = true;
        return landed;
    }

    void flushInto(DetectorReadout& r) const {
        if (!used) return;
        double sum[4] = {0, 0, 0, 0};
        int32_t count = 0;
        float* lists[4] = {r.profile.data(), r.profileRed.data(), r.profileGreen.data(),
                           r.profileBlue.data()};
        for (int32_t j = 0; j < n; ++j) {
            count += cover[j];
            for (int k = 0; k < 4; ++k) {
                sum[k] += run[4 * static_cast<size_t>(j) + k];
                if (count == 0) sum[k] = 0;  // no drift left behind a closed run
                const double v = direct[4 * static_cast<size_t>(j) + k] + sum[k];
                lists[k][j] += static_cast<float>(v);
            }
        }
        for (size_t b = 0; b < spectrum.size(); ++b)
            r.spectrum[b] += static_cast<float>(spectrum[b]);
    }
};


// Paints λ0..λ1 of one broadband launch ray, interpolating between the two
// neighbouring samples A and B (extrapolating beyond them at the ends).
void spreadBand(FillCanvas& r, double w, const Element& source, const SpectrumBins& bins,
                const BandRecord& A, const BandRecord& B, double l0, double l1) {
    const size_t ia = static_cast<size_t>(A.sampleIndex);
    const size_t ib = static_cast<size_t>(B.sampleIndex);
    const double cA = bins.binCentre[ia];
    const double cB = bins.binCentre[ib];
    const double D = cA == cB ? 0.0 : 1.0 / (cB - cA);
    const bool stepEdge = B.sampleIndex == A.sampleIndex + 1 && bins.edgeFollows[ia];
    const double span = l1 - l0;
    if (!(span > 0)) return;  // nothing to paint
    double count = std::ceil(std::max(std::fabs((B.pos - A.pos) * D) * span / (w / 2), span / 0.2));
    if (!(count >= 1)) count = 1;
    if (count > 4000) count = 4000;
    const FillCanvas::Table& table = r.table(source, bins, l0, l1, static_cast<int>(count));
    auto shareOf = [&](const FillCanvas::Step& st) {
        const double t = (st.lambda - cA) * D;
        double q;
        if (stepEdge) {
            q = (bins.binHigh[ia] > st.lambda ? A : B).powerPerWeight;
        } else {
            q = std::max(0.0, A.powerPerWeight + t * (B.powerPerWeight - A.powerPerWeight));
        }
        return st.weight * q;
    };
    if (B.pos == A.pos && B.a == A.a && B.b == A.b) {
        // The footprint stays put (no dispersion, or a lone sample): every
        // sub-step covers the same pixels in the same proportions, so they
        // are painted at once in their mixed colour.
        double total = 0;
        FillCanvas::Colour mix;
        for (const FillCanvas::Step& st : table.steps) {
            const double p = shareOf(st);
            if (!(p > 0)) continue;
            total += p;
            mix.r += p * st.colour.r;
            mix.g += p * st.colour.g;
            mix.b += p * st.colour.b;
        }
        if (!(total > 0)) return;
        mix = {mix.r / total, mix.g / total, mix.b / total};
        const double landed = r.deposit(A.pos + A.a, A.pos + A.b, mix, total);
        const double share = landed / total;
        for (const FillCanvas::Step& st : table.steps) {
            const double p = shareOf(st);
            if (p > 0) r.addSpectrum(table, st, p * share);
        }
        return;
    }
    for (const FillCanvas::Step& st : table.steps) {
        const double t = (st.lambda - cA) * D;
        const double x = A.pos + t * (B.pos - A.pos);
        const double f0 = x + (A.a + t * (B.a - A.a));
        const double f1 = x + (A.b + t * (B.b - A.b));
        const double landed = r.deposit(f0, f1, st.colour, shareOf(st));
        if (landed > 0) r.addSpectrum(table, st, landed);
    }
}

void fillBroadbandGroup(FillCanvas& r, double w, const Element& source, const SpectrumBins& bins,
                        std::vector<BandRecord>& records) {
    if (!(bins.rawTotal > 0)) return;
    const int32_t binCount = static_cast<int32_t>(bins.binCentre.size());
    std::stable_sort(records.begin(), records.end(), [](const BandRecord& x, const BandRecord& y) {
        return x.sampleIndex < y.sampleIndex;
    });
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [binCount](const BandRecord& x) {
                                     return x.sampleIndex < 0 || x.sampleIndex >= binCount;
                                 }),
                  records.end());
    const auto& lo = bins.binLow;
    const auto& hi = bins.binHigh;
    const auto& centre = bins.binCentre;
    size_t r0 = 0;
    while (r0 < records.size()) {
        size_t r1 = r0;
        while (r1 + 1 < records.size() &&
               records[r1 + 1].sampleIndex == records[r1].sampleIndex + 1)
            ++r1;
        const size_t k0 = static_cast<size_t>(records[r0].sampleIndex);
        const size_t k1 = static_cast<size_t>(records[r1].sampleIndex);
        if (r0 == r1) {
            spreadBand(r, w, source, bins, records[r0], records[r0], lo[k0], hi[k0]);
        } else {
            spreadBand(r, w, source, bins, records[r0], records[r0 + 1], lo[k0], centre[k0]);
            for (size_t j = r0; j < r1; ++j) {
                const size_t k = static_cast<size_t>(records[j].sampleIndex);
                if (bins.edgeFollows[k]) {
                    spreadBand(r, w, source, bins, records[j], records[j + 1], centre[k], hi[k]);
                    spreadBand(r, w, source, bins, records[j], records[j + 1], lo[k + 1],
                               centre[k + 1]);
                } else {
                    spreadBand(r, w, source, bins, records[j], records[j + 1], centre[k],
                               centre[k + 1]);
                }
            }
            spreadBand(r, w, source, bins, records[r1 - 1], records[r1], centre[k1], hi[k1]);
        }
        r0 = r1 + 1;
    }
}

}  // namespace

void fillBroadband(DetectorReadout& r, double size, const Bench& bench, BandGroups& groups) {
    if (groups.empty()) return;
    const int32_t N = static_cast<int32_t>(r.profile.size());
    const double w = size / N;
    FillCanvas canvas;
    canvas.reset(N, size, r.spectrum.size(), r.spectrumMin, r.spectrumMax);
    // Groups are ordered by source, so each source's bins are sampled once.
    const Element* source = nullptr;
    SpectrumBins bins;
    for (auto& [key, records] : groups) {
        if (!source || source->id != key.first) {
            source = findElement(bench, key.first);
            bins = sampleSpectrum(*source, bench);
        }
        fillBroadbandGroup(canvas, w, *source, bins, records);
    }
    canvas.flushInto(r);
}
