#include "detectors/readout.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <tuple>
#include <utility>

#include "detectors/coherent.h"
#include "optics/sources.h"
#include "optics/spectrum.h"

namespace {

// What the readout needs of one source, looked up once per call.
struct SourceInfo {
    const Element* element = nullptr;  // null when the bench has no such source
    Coherency coherency;
    bool binsReady = false;
    SpectrumBins bins;
};

SourceInfo& sourceInfo(std::map<int32_t, SourceInfo>& cache, const Bench& bench, int32_t id) {
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    SourceInfo info;
    const Element* e = findElement(bench, id);
    // An id that names some other kind of element is no source.
    if (e && e->type == Source) {
        info.element = e;
        info.coherency = sourceCoherency(*e);
    }
    return cache.emplace(id, std::move(info)).first->second;
}

// A hit's key in the neighbour index: its fan (source, sample, path) and
// its position in the launch list.
struct NeighbourKey {
    int32_t sourceId = 0;
    int64_t sampleKey = 0;
    uint64_t pathHash = 0;
    int64_t rayIndex = 0;
    auto tie() const { return std::tie(sourceId, sampleKey, pathHash, rayIndex); }
    bool operator<(const NeighbourKey& o) const { return tie() < o.tie(); }
    bool operator==(const NeighbourKey& o) const { return tie() == o.tie(); }
};

struct NeighbourEntry {
    NeighbourKey key;
    size_t order = 0;  // arrival index: a later hit with the same key wins
    double pos = 0;
};

int64_t sampleKeyOf(const DetectorHit& h) {
    if (h.sampleIndex >= 0) return h.sampleIndex;
    return static_cast<int64_t>(std::llround(100.0 * h.wavelength)) + 100000;
}

// Position of the last hit stored under key, if any.
const double* findNeighbour(const std::vector<NeighbourEntry>& index, const NeighbourKey& key) {
    auto it =
        std::upper_bound(index.begin(), index.end(), key,
                         [](const NeighbourKey& k, const NeighbourEntry& e) { return k < e.key; });
    if (it == index.begin()) return nullptr;
    --it;
    return it->key == key ? &it->pos : nullptr;
}

struct BandRecord {
    int32_t sampleIndex = 0;
    double pos = 0;
    double powerPerWeight = 0;
    double a = 0, b = 0;  // footprint offsets
};

struct LineSum {
    double wavelength = 0;
    double power = 0;
    double positionSum = 0;
};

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

void fillBroadbandGroup(FillCanvas& r, double w, const SourceInfo& src,
                        std::vector<BandRecord>& records) {
    const SpectrumBins& bins = src.bins;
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
    const Element& source = *src.element;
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

void smooth(std::vector<float>& values, std::vector<float>& scratch) {
    const size_t n = values.size();
    if (n == 0) return;
    scratch = values;
    for (size_t i = 0; i < n; ++i) {
        const float left = scratch[i > 0 ? i - 1 : 0];
        const float right = scratch[i + 1 < n ? i + 1 : n - 1];
        values[i] = 0.5f * scratch[i] + 0.25f * left + 0.25f * right;
    }
}

double sensorWidth(const Element& detector) {
    // Normalized detectors are at least 0.1 mm wide; keep a stray one sane.
    return detector.size > 0 && std::isfinite(detector.size) ? detector.size : 0.1;
}

}  // namespace

int32_t detectorPixelCount(const Element& detector) {
    return std::clamp<int32_t>(detector.pixels, 8, 4096);
}

void addToPixel(DetectorReadout& r, int32_t j, double amount, const PixelColour& colour,
                double wavelength) {
    if (j < 0 || static_cast<size_t>(j) >= r.profile.size()) return;
    const float a = static_cast<float>(amount);
    r.profile[j] += a;
    r.profileRed[j] += a * colour.r;
    r.profileGreen[j] += a * colour.g;
    r.profileBlue[j] += a * colour.b;
    if (r.spectrum.empty()) return;
    const double f = (wavelength - r.spectrumMin) / (r.spectrumMax - r.spectrumMin) *
                     static_cast<double>(r.spectrum.size());
    if (f >= 0 && f < static_cast<double>(r.spectrum.size()))
        r.spectrum[static_cast<size_t>(f)] += a;
}

void depositPower(DetectorReadout& r, double size, double from, double to, double wavelength,
                  double power) {
    if (!(power > 0) || r.profile.empty()) return;
    const double n = static_cast<double>(r.profile.size());
    const double w = size / n;
    const Rgb c = wavelengthColor(wavelength);
    const PixelColour colour{c.r, c.g, c.b};
    const double u0 = (std::min(from, to) + size / 2) / w;
    const double u1 = (std::max(from, to) + size / 2) / w;
    if (!std::isfinite(u0) || !std::isfinite(u1)) return;
    if (u1 - u0 < 0.001) {
        const double j = std::floor(u0);
        if (j >= 0 && j < n) addToPixel(r, static_cast<int32_t>(j), power, colour, wavelength);
        return;
    }
    // Clamp in floating point first: a far-off footprint must not overflow
    // the pixel index.
    const double jFirst = std::max(std::floor(u0), 0.0);
    const double jLast = std::min(std::floor(u1), n - 1);
    if (jFirst > jLast) return;
    const double length = u1 - u0;
    for (int32_t j = static_cast<int32_t>(jFirst); j <= static_cast<int32_t>(jLast); ++j) {
        const double overlap = std::min(j + 1.0, u1) - std::max(static_cast<double>(j), u0);
        if (overlap > 0) addToPixel(r, j, power * overlap / length, colour, wavelength);
    }
}

DetectorReadout computeDetectorReadout(const Element& detector,
                                       const std::vector<DetectorHit>& hits, const Bench& bench,
                                       bool interference) {
    DetectorReadout r;
    const int32_t N = detectorPixelCount(detector);
    r.profile.assign(N, 0.0f);
    r.profileRed.assign(N, 0.0f);
    r.profileGreen.assign(N, 0.0f);
    r.profileBlue.assign(N, 0.0f);
    r.rayCount = static_cast<uint32_t>(hits.size());
    if (hits.empty()) return r;

    const double size = sensorWidth(detector);
    const double w = size / N;
    r.minWavelength = 1e9;
    r.maxWavelength = 0;

    std::map<int32_t, SourceInfo> sources;

    // Spectrum range: a broadband source's whole band, else the hit's line.
    double lo = 1e9, hi = -1e9;
    for (const DetectorHit& h : hits) {
        const SourceInfo& src = sourceInfo(sources, bench, h.sourceId);
        if (h.sampleIndex >= 0 && src.element) {
            lo = std::min(lo, src.element->bbMin);
            hi = std::max(hi, src.element->bbMax);
        } else {
            lo = std::min(lo, h.wavelength);
            hi = std::max(hi, h.wavelength);
        }
    }
    if (!(hi - lo >= 20)) {
        const double mid = (lo + hi) / 2;
        lo = mid - 10;
        hi = mid + 10;
    }
    r.spectrumMin = lo;
    r.spectrumMax = hi;
    r.spectrum.assign(kSpectrumBins, 0.0f);

    // Neighbour index: sorted by key, then arrival, so the last one wins.
    std::vector<NeighbourEntry> neighbours;
    neighbours.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const DetectorHit& h = hits[i];
        neighbours.push_back({{h.sourceId, sampleKeyOf(h), h.pathHash, h.rayIndex}, i, h.pos});
    }
    std::sort(neighbours.begin(), neighbours.end(),
              [](const NeighbourEntry& a, const NeighbourEntry& b) {
                  if (a.key < b.key) return true;
                  if (b.key < a.key) return false;
                  return a.order < b.order;
              });

    double Px = 0, Pxx = 0, Q = 0;
    double J00 = 0, J11 = 0;
    Complex J01{0, 0};
    std::map<int64_t, LineSum> lines;
    std::vector<DetectorHit> coherentHits;
    std::map<std::pair<int32_t, uint64_t>, std::vector<BandRecord>> bands;

    for (const DetectorHit& h : hits) {
        const double p = h.power;
        r.power += p;
        r.rawPower += p;

        SourceInfo& src = sourceInfo(sources, bench, h.sourceId);
        if (src.element) {
            // Elements of p·T·C·T^H.
            const Coherency& C = src.coherency;
            const Jones& T = h.jones;
            const Complex cyx = std::conj(C.cxy);
            const Complex M00 = T.m00 * C.cxx + T.m01 * cyx;
            const Complex M01 = T.m00 * C.cxy + T.m01 * C.cyy;
            const Complex M10 = T.m10 * C.cxx + T.m11 * cyx;
            const Complex M11 = T.m10 * C.cxy + T.m11 * C.cyy;
            J00 += p * (M00 * std::conj(T.m00) + M01 * std::conj(T.m01)).real();
            J11 += p * (M10 * std::conj(T.m10) + M11 * std::conj(T.m11)).real();
            J01 += p * (M00 * std::conj(T.m10) + M01 * std::conj(T.m11));
        }

        r.minWavelength = std::min(r.minWavelength, h.wavelength);
        r.maxWavelength = std::max(r.maxWavelength, h.wavelength);
        Px += h.pos * p;
        Pxx += h.pos * h.pos * p;

        LineSum& line = lines[std::llround(100.0 * h.wavelength)];
        line.wavelength = h.wavelength;
        line.power += p;
        line.positionSum += h.pos * p;

        if (interference && src.element && src.element->coherent && src.element->srcKind != 1) {
            coherentHits.push_back(h);
            continue;
        }

        Q += p;
        // Footprint: half-way to the fan neighbours, one pixel when alone.
        NeighbourKey key{h.sourceId, sampleKeyOf(h), h.pathHash, int64_t{h.rayIndex} - 1};
        const double* prev = findNeighbour(neighbours, key);
        key.rayIndex = int64_t{h.rayIndex} + 1;
        const double* next = findNeighbour(neighbours, key);
        double c = 0, d = 0;
        if (prev) c = (*prev - h.pos) / 2;
        if (next) d = (*next - h.pos) / 2;
        if (next && !prev) c = -d;
        if (prev && !next) d = -c;
        if (!prev && !next) {
            c = -w / 2;
            d = w / 2;
        }
        const double a = std::min({0.0, c, d});
        const double b = std::max({0.0, c, d});
        if (h.sampleIndex >= 0 && src.element) {
            bands[{h.sourceId, h.rayHash}].push_back(
                {h.sampleIndex, h.pos, h.powerPerWeight, a, b});
        } else {
            depositPower(r, size, h.pos + a, h.pos + b, h.wavelength, p);
        }
    }

    if (r.power > 0) {
        r.centroid = Px / r.power;
        r.rmsWidth = std::sqrt(std::max(Pxx / r.power - r.centroid * r.centroid, 0.0));
    }

    r.spectrumLines.reserve(lines.size());
    for (const auto& [key, line] : lines) {
        (void)key;
        r.spectrumLines.push_back(
            {line.wavelength, line.power, line.power > 0 ? line.positionSum / line.power : 0.0});
    }

    if (!bands.empty()) {
        FillCanvas canvas;
        canvas.reset(N, size, r.spectrum.size(), r.spectrumMin, r.spectrumMax);
        for (auto& [key, records] : bands) {
            SourceInfo& src = sources[key.first];
            if (!src.binsReady) {
                src.bins = sampleSpectrum(*src.element, bench);
                src.binsReady = true;
            }
            fillBroadbandGroup(canvas, w, src, records);
        }
        canvas.flushInto(r);
    }

    std::vector<float> scratch;
    smooth(r.profile, scratch);
    smooth(r.profileRed, scratch);
    smooth(r.profileGreen, scratch);
    smooth(r.profileBlue, scratch);

    if (!coherentHits.empty()) {
        r.coherentLight = true;
        const CoherentSum sum = sumCoherent(r, coherentHits, bench, N, w, size);
        double total = 0, m = 0;
        for (int32_t i = 0; i < N; ++i) {
            total += sum.with[i];
            m = std::max(m, sum.without[i]);
        }
        r.power = total + Q;
        double rmin = 1e30, rmax = 0;
        for (int32_t i = 0; i < N; ++i) {
            if (sum.without[i] > 0.2 * m) {
                const double ratio = sum.with[i] / sum.without[i];
                rmin = std::min(rmin, ratio);
                rmax = std::max(rmax, ratio);
            }
        }
        if (rmax > 0) r.visibility = (rmax - rmin) / (rmax + rmin);
    }

    // Peak and full width at half maximum.
    int32_t peak = 0;
    for (int32_t i = 1; i < N; ++i)
        if (r.profile[i] > r.profile[peak]) peak = i;
    const float top = r.profile[peak];
    r.peakIrradiance = top / w;
    if (top > 0) {
        // A dark sensor has no width (its all-zero profile would otherwise
        // read as one full sensor wide).
        int32_t left = peak, right = peak;
        while (left > 0 && r.profile[left - 1] >= 0.5f * top) --left;
        while (right < N - 1 && r.profile[right + 1] >= 0.5f * top) ++right;
        r.fwhm = w * (right - left + 1);
    }

    // Stokes parameters of the summed coherency.
    const double S0 = J00 + J11;
    if (S0 > 0) {
        r.hasPolarization = true;
        r.s1 = (J00 - J11) / S0;
        r.s2 = 2 * J01.real() / S0;
        r.s3 = -2 * J01.imag() / S0;
        r.degreeOfPolarization = std::min(std::sqrt(r.s1 * r.s1 + r.s2 * r.s2 + r.s3 * r.s3), 1.0);
        constexpr double deg = 180.0 / 3.14159265358979323846;
        r.ellipseAngle = 0.5 * std::atan2(r.s2, r.s1) * deg;
        if (r.degreeOfPolarization > 1e-9)
            r.ellipticityAngle =
                0.5 * std::asin(std::clamp(r.s3 / r.degreeOfPolarization, -1.0, 1.0)) * deg;
    }

    // Linear fit of position against wavelength: a spectrometer.
    if (r.spectrumLines.size() >= 2) {
        double sp = 0, sl = 0, sx = 0;
        for (const SpectrumLine& l : r.spectrumLines) {
            sp += l.power;
            sl += l.power * l.wavelength;
            sx += l.power * l.meanPosition;
        }
        if (sp > 0) {
            const double lm = sl / sp, xm = sx / sp;
            double Vl = 0, Vx = 0, Clx = 0;
            for (const SpectrumLine& l : r.spectrumLines) {
                Vl += l.power * (l.wavelength - lm) * (l.wavelength - lm);
                Vx += l.power * (l.meanPosition - xm) * (l.meanPosition - xm);
                Clx += l.power * (l.wavelength - lm) * (l.meanPosition - xm);
            }
            if (Vl > 0 && Vx > 0) {
                const double g = Clx / Vl;
                const double r2 = Clx * Clx / (Vx * Vl);
                const double spread = std::fabs(g) * (r.spectrumLines.back().wavelength -
                                                      r.spectrumLines.front().wavelength);
                if (r2 > 0.9 && spread > 3 * w) {
                    r.dispersionValid = true;
                    r.dispersionReversed = g < 0;
                    r.wavelengthAtStart = lm + (-size / 2 - xm) / g;
                    r.wavelengthAtEnd = lm + (size / 2 - xm) / g;
                }
            }
        }
    }
    return r;
}
