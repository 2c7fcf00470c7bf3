// Steps of a readout: the spectrum range, the footprints of the fans' rays,
// one pass over the hits (totals, coherency, spectrum lines, and each line
// hit painted over its footprint: a narrow one pixel by pixel, the whole
// pixels of a wide one as one run), the broadband fill-in, smoothing, the
// coherent sum, and the figures derived from the sums (readout_figures.h).
#include "detectors/readout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "detectors/broadband_fill.h"
#include "detectors/coherent.h"
#include "detectors/pixel_spans.h"
#include "detectors/readout_figures.h"
#include "optics/sources.h"
#include "optics/spectrum.h"

namespace {

// What the readout needs of one source, looked up once per call.
struct SourceInfo {
    const Element* element = nullptr;  // null when the bench has no such source
    Coherency coherency;
};

// The sources met so far. Hits come in runs from one source, so the last
// one is kept at hand; a bench of many sources is indexed by id once its
// linear search would cost more than sorting it.
struct SourceCache {
    std::map<int32_t, SourceInfo> byId;
    int32_t lastId = 0;
    const SourceInfo* last = nullptr;
    std::vector<std::pair<int32_t, const Element*>> benchIndex;  // by id, first of equal ids
};

const Element* findSource(SourceCache& cache, const Bench& bench, int32_t id) {
    constexpr size_t kLinearLookups = 16;
    if (cache.byId.size() < kLinearLookups) return findElement(bench, id);
    if (cache.benchIndex.empty()) {
        cache.benchIndex.reserve(bench.elements.size());
        for (const Element& e : bench.elements) cache.benchIndex.push_back({e.id, &e});
        std::stable_sort(cache.benchIndex.begin(), cache.benchIndex.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    auto it = std::lower_bound(cache.benchIndex.begin(), cache.benchIndex.end(), id,
                               [](const auto& entry, int32_t key) { return entry.first < key; });
    return it != cache.benchIndex.end() && it->first == id ? it->second : nullptr;
}

const SourceInfo& sourceInfo(SourceCache& cache, const Bench& bench, int32_t id) {
    if (cache.last && cache.lastId == id) return *cache.last;
    auto it = cache.byId.find(id);
    if (it == cache.byId.end()) {
        SourceInfo info;
        const Element* e = findSource(cache, bench, id);
        // An id that names some other kind of element is no source.
        if (e && e->type == Source) {
            info.element = e;
            info.coherency = sourceCoherency(*e);
        }
        it = cache.byId.emplace(id, std::move(info)).first;
    }
    cache.lastId = id;
    cache.last = &it->second;
    return it->second;
}

// Spectrum range: a broadband source's whole band, else the hit's line; at
// least 20 nm wide.
void setSpectrumRange(DetectorReadout& r, const std::vector<DetectorHit>& hits,
                      const Bench& bench, SourceCache& sources) {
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

// Offsets from a hit's position that its footprint covers: half-way to its
// fan neighbours, mirrored when it has one only, one pixel when alone.
struct Footprint {
    double a = 0, b = 0;  // a <= 0 <= b
};

Footprint footprintBetween(const double* prev, const double* next, double pos, double w) {
    double c = 0, d = 0;
    if (prev) c = (*prev - pos) / 2;
    if (next) d = (*next - pos) / 2;
    if (next && !prev) c = -d;
    if (prev && !next) d = -c;
    if (!prev && !next) {
        c = -w / 2;
        d = w / 2;
    }
    return {std::min({0.0, c, d}), std::max({0.0, c, d})};
}

// The footprint of every hit, by arrival index. Sorted by key (then
// arrival), the hits of one fan lie together in ray order, so a hit's
// neighbours are the last entries of the key groups just before and after
// its own, when their rayIndex is one less or one more.
std::vector<Footprint> footprints(const std::vector<DetectorHit>& hits, double w) {
    std::vector<NeighbourEntry> index;
    index.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const DetectorHit& h = hits[i];
        index.push_back({{h.sourceId, sampleKeyOf(h), h.pathHash, h.rayIndex}, i, h.pos});
    }
    std::sort(index.begin(), index.end(), [](const NeighbourEntry& a, const NeighbourEntry& b) {
        if (a.key < b.key) return true;
        if (b.key < a.key) return false;
        return a.order < b.order;
    });
    auto sameFan = [](const NeighbourKey& x, const NeighbourKey& y, int64_t step) {
        return x.sourceId == y.sourceId && x.sampleKey == y.sampleKey &&
               x.pathHash == y.pathHash && x.rayIndex + step == y.rayIndex;
    };
    std::vector<Footprint> out(hits.size());
    const size_t n = index.size();
    const double* prev = nullptr;  // the winner of the group before, when it is the ray before
    for (size_t start = 0; start < n;) {
        size_t end = start + 1;
        while (end < n && index[end].key == index[start].key) ++end;
        const bool nextIsNeighbour = end < n && sameFan(index[start].key, index[end].key, 1);
        const double* next = nullptr;
        if (nextIsNeighbour) {
            size_t last = end;
            while (last + 1 < n && index[last + 1].key == index[end].key) ++last;
            next = &index[last].pos;
        }
        for (size_t k = start; k < end; ++k)
            out[index[k].order] = footprintBetween(prev, next, index[k].pos, w);
        prev = nextIsNeighbour ? &index[end - 1].pos : nullptr;
        start = end;
    }
    return out;
}

struct LineSum {
    double wavelength = 0;
    double power = 0;
    double positionSum = 0;
};

// What the pass over the hits gathers besides the pixels it paints.
struct HitSums {
    double power = 0;            // plain sum of the hit powers
    double powerPos = 0;         // sum of power times position
    double powerPosSquared = 0;  // sum of power times position squared
    double paintedPower = 0;     // of the hits not summed as waves
    CoherencySum coherency;
    double minWavelength = 1e9, maxWavelength = 0;
    std::map<int64_t, LineSum> lines;  // by wavelength in 0.01 nm
    std::vector<DetectorHit> coherentHits;
    std::vector<BandSample> bands;
};

// Hits of a coherent source are summed as waves when interference is on; a
// diffuse area emitter is never coherent.
bool summedAsWave(const SourceInfo& src, bool interference) {
    return interference && src.element && src.element->coherent &&
           src.element->srcKind != SourceDiffuseArea;
}

// The one pass over the hits. Line hits not summed as waves are painted
// straight away over their footprint; broadband hits are kept for the
// fill-in and coherent ones for the coherent sum.
HitSums passOverHits(DetectorReadout& r, const std::vector<DetectorHit>& hits, const Bench& bench,
                     SourceCache& sources, bool interference, double size, double w) {
    const std::vector<Footprint> footprint = footprints(hits, w);
    HitSums s;
    PixelSpans wide;
    for (size_t i = 0; i < hits.size(); ++i) {
        const DetectorHit& h = hits[i];
        const double p = h.power;
        s.power += p;

        const SourceInfo& src = sourceInfo(sources, bench, h.sourceId);
        if (src.element) addCoherency(s.coherency, p, h.jones, src.coherency);

        s.minWavelength = std::min(s.minWavelength, h.wavelength);
        s.maxWavelength = std::max(s.maxWavelength, h.wavelength);
        s.powerPos += h.pos * p;
        s.powerPosSquared += h.pos * h.pos * p;

        LineSum& line = s.lines[std::llround(100.0 * h.wavelength)];
        line.wavelength = h.wavelength;
        line.power += p;
        line.positionSum += h.pos * p;

        if (summedAsWave(src, interference)) {
            s.coherentHits.push_back(h);
            continue;
        }

        s.paintedPower += p;
        const Footprint& f = footprint[i];
        if (h.sampleIndex >= 0 && src.element) {
            s.bands.push_back({h.sourceId, h.rayHash, src.element,
                               {h.sampleIndex, h.pos, h.powerPerWeight, f.a, f.b}});
        } else {
            depositPower(r, wide, size, h.pos + f.a, h.pos + f.b, h.wavelength, p);
        }
    }
    addSpansInto(r, wide);
    return s;
}

void setMoments(DetectorReadout& r, const HitSums& s) {
    r.power = s.power;
    r.rawPower = s.power;
    r.minWavelength = s.minWavelength;
    r.maxWavelength = s.maxWavelength;
    if (r.power > 0) {
        r.centroid = s.powerPos / r.power;
        r.rmsWidth = std::sqrt(std::max(s.powerPosSquared / r.power - r.centroid * r.centroid, 0.0));
    }
}

std::vector<SpectrumLine> spectrumLinesOf(const std::map<int64_t, LineSum>& lines) {
    std::vector<SpectrumLine> out;
    out.reserve(lines.size());
    for (const auto& [key, line] : lines) {
        (void)key;
        out.push_back(
            {line.wavelength, line.power, line.power > 0 ? line.positionSum / line.power : 0.0});
    }
    return out;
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

void smoothProfiles(DetectorReadout& r) {
    std::vector<float> scratch;
    smooth(r.profile, scratch);
    smooth(r.profileRed, scratch);
    smooth(r.profileGreen, scratch);
    smooth(r.profileBlue, scratch);
}

// Adds the coherent hits as waves; the power becomes what the pixels
// received with interference plus the light painted one by one.
void addCoherentLight(DetectorReadout& r, const std::vector<DetectorHit>& coherentHits,
                      const Bench& bench, double paintedPower, double size, double w) {
    if (coherentHits.empty()) return;
    const int32_t N = static_cast<int32_t>(r.profile.size());
    r.coherentLight = true;
    const CoherentSum sum = sumCoherent(r, coherentHits, bench, N, w, size);
    double total = 0;
    for (int32_t i = 0; i < N; ++i) total += sum.with[i];
    r.power = total + paintedPower;
    r.visibility = fringeVisibility(sum);
}

void setFigures(DetectorReadout& r, const CoherencySum& coherency, double size, double w) {
    const PeakAndWidth peak = peakAndWidth(r.profile, w);
    r.peakIrradiance = peak.peakIrradiance;
    r.fwhm = peak.fwhm;

    const StokesFigures stokes = stokesFigures(coherency);
    r.hasPolarization = stokes.valid;
    r.s1 = stokes.s1;
    r.s2 = stokes.s2;
    r.s3 = stokes.s3;
    r.degreeOfPolarization = stokes.degreeOfPolarization;
    r.ellipseAngle = stokes.ellipseAngle;
    r.ellipticityAngle = stokes.ellipticityAngle;

    const DispersionFit fit = fitDispersion(r.spectrumLines, size, w);
    r.dispersionValid = fit.valid;
    r.dispersionReversed = fit.reversed;
    r.wavelengthAtStart = fit.wavelengthAtStart;
    r.wavelengthAtEnd = fit.wavelengthAtEnd;
}

double sensorWidth(const Element& detector) {
    // Normalized detectors are at least 0.1 mm wide; keep a stray one sane.
    return detector.size > 0 && std::isfinite(detector.size) ? detector.size : 0.1;
}

}  // namespace

int32_t detectorPixelCount(const Element& detector) {
    return std::clamp<int32_t>(detector.pixels, 8, 4096);
}

namespace {

// The spectrum bin of a wavelength, -1 when it lies off the histogram.
int32_t spectrumBin(const DetectorReadout& r, double wavelength) {
    if (r.spectrum.empty()) return -1;
    const double f = (wavelength - r.spectrumMin) / (r.spectrumMax - r.spectrumMin) *
                     static_cast<double>(r.spectrum.size());
    if (f >= 0 && f < static_cast<double>(r.spectrum.size())) return static_cast<int32_t>(f);
    return -1;
}

void addToPixelBin(DetectorReadout& r, int32_t j, double amount, const PixelColour& colour,
                   int32_t bin) {
    const float a = static_cast<float>(amount);
    r.profile[j] += a;
    r.profileRed[j] += a * colour.r;
    r.profileGreen[j] += a * colour.g;
    r.profileBlue[j] += a * colour.b;
    if (bin >= 0) r.spectrum[static_cast<size_t>(bin)] += a;
}

}  // namespace

void addToPixel(DetectorReadout& r, int32_t j, double amount, const PixelColour& colour,
                double wavelength) {
    if (j < 0 || static_cast<size_t>(j) >= r.profile.size()) return;
    addToPixelBin(r, j, amount, colour, spectrumBin(r, wavelength));
}

void depositPower(DetectorReadout& r, PixelSpans& wide, double size, double from, double to,
                  double wavelength, double power) {
    if (!(power > 0) || r.profile.empty()) return;
    const double n = static_cast<double>(r.profile.size());
    const double w = size / n;
    const Rgb c = wavelengthColor(wavelength);
    const PixelColour colour{c.r, c.g, c.b};
    const int32_t bin = spectrumBin(r, wavelength);
    const double u0 = (std::min(from, to) + size / 2) / w;
    const double u1 = (std::max(from, to) + size / 2) / w;
    if (!std::isfinite(u0) || !std::isfinite(u1)) return;
    if (u1 - u0 < 0.001) {
        const double j = std::floor(u0);
        if (j >= 0 && j < n) addToPixelBin(r, static_cast<int32_t>(j), power, colour, bin);
        return;
    }
    // Clamp in floating point first: a far-off footprint must not overflow
    // the pixel index.
    const double jFirst = std::max(std::floor(u0), 0.0);
    const double jLast = std::min(std::floor(u1), n - 1);
    if (jFirst > jLast) return;
    const double length = u1 - u0;
    const int32_t first = static_cast<int32_t>(jFirst), last = static_cast<int32_t>(jLast);
    auto paint = [&](int32_t j) {
        const double overlap = std::min(j + 1.0, u1) - std::max(static_cast<double>(j), u0);
        if (overlap > 0) addToPixelBin(r, j, power * overlap / length, colour, bin);
    };
    if (last - first < kDirectPixels) {
        for (int32_t j = first; j <= last; ++j) paint(j);
        return;
    }
    // Every pixel wholly inside gets the same share, so they go in as one
    // run; only partly covered end pixels are painted directly (an end cut
    // off by the sensor's edge is whole, and would otherwise gather the
    // rounding of every footprint that leaves the sensor there).
    const int32_t runFirst = u0 <= first ? first : first + 1;
    const int32_t runLast = u1 >= last + 1.0 ? last : last - 1;
    if (runFirst > first) paint(first);
    if (runLast < last) paint(last);
    const double density = power / length;
    addSpan(wide, static_cast<int32_t>(n), runFirst, runLast,
            {density, density * colour.r, density * colour.g, density * colour.b});
    if (bin >= 0)
        r.spectrum[static_cast<size_t>(bin)] += static_cast<float>(density * (runLast - runFirst + 1));
}

DetectorReadout computeDetectorReadout(const Element& detector,
                                       const std::vector<DetectorHit>& hits, const Bench& bench,
                                       bool interference, SpectrumCache* spectra) {
    DetectorReadout r;
    r.rayCount = static_cast<uint32_t>(hits.size());
    // An unlit detector keeps its lists empty: a bench of thousands of
    // detectors would otherwise hold four full profiles for each one.
    if (hits.empty()) return r;

    const int32_t N = detectorPixelCount(detector);
    r.profile.assign(N, 0.0f);
    r.profileRed.assign(N, 0.0f);
    r.profileGreen.assign(N, 0.0f);
    r.profileBlue.assign(N, 0.0f);
    const double size = sensorWidth(detector);
    const double w = size / N;
    SourceCache sources;
    setSpectrumRange(r, hits, bench, sources);
    r.spectrum.assign(kSpectrumBins, 0.0f);

    HitSums sums = passOverHits(r, hits, bench, sources, interference, size, w);
    setMoments(r, sums);
    r.spectrumLines = spectrumLinesOf(sums.lines);
    fillBroadband(r, size, bench, sums.bands, spectra);
    smoothProfiles(r);
    addCoherentLight(r, sums.coherentHits, bench, sums.paintedPower, size, w);
    setFigures(r, sums.coherency, size, w);
    return r;
}
