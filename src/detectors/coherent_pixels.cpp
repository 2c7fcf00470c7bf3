/*
 * Sums one beam set over the pixels, adding what exact span powers leave out: interference and the
 * power of band beamlets. prepareSet comes first, since the rest reads the waves, pixel ranges and
 * constants it puts in SetWork. nextStretch then yields runs of pixels with an unchanged wave
 * list, and planPixel picks the way for a pixel: nothing more, pairCross on each pair left in
 * scratch.pairs, or samplePixel. Scratch is overwritten from call to call, except that its phases
 * carry over between sampled pixels and must already hold an entry per wave.
 */
#include "detectors/coherent_pixels.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

double pathOf(const Wave& v, double x) {
    return v.band ? bandPathAt(v.beam, x) : pathAtG(v.span, spanG(v.span, x));
}

// Pieces the pairwise integral of spans p and q over [lo, hi] is cut into.
int32_t piecesOf(const SetWork& s, const SpanSampler& p, const SpanSampler& q, double lo,
                 double hi) {
    const double gl_p = spanG(p, lo), gh_p = spanG(p, hi);
    const double gl_q = spanG(q, lo), gh_q = spanG(q, hi);
    const double bend = std::max(std::fabs(pathCurvatureAtG(p, gl_p) - pathCurvatureAtG(q, gl_q)),
                                 std::fabs(pathCurvatureAtG(p, gh_p) - pathCurvatureAtG(q, gh_q)));
    // Over a piece of length h the phase leaves its chord by at most k * bend * h² / 8; setting
    // that to kPhaseBend gives n. The curvature of a cubic is linear, so its largest difference
    // sits at one of the ends. With k * bend * (hi - lo)² = 10, n = sqrt(10 / 0.4) = 5.
    double n = (hi - lo) * std::sqrt(s.k * bend / (8 * kPhaseBend));
    // The amplitudes are square roots of linear irradiances: follow their change.
    const auto change = [](double a, double b) {
        return a + b > 0 ? std::fabs(a - b) / (a + b) : 0.0;
    };
    // The relative change runs from 0 to 1, so this asks for at most 4 pieces: irradiance falling
    // from 3 to 1 gives 2 / 4 and so 2 pieces.
    n = std::max(n, 4 * std::max(change(irradianceAtG(p, gl_p), irradianceAtG(p, gh_p)),
                                 change(irradianceAtG(q, gl_q), irradianceAtG(q, gh_q))));
    const double coherenceLen = s.set->coherenceLen;
    if (coherenceLen > 0) {
        const double drift = std::max(std::fabs(pathSlopeAtG(p, gl_p) - pathSlopeAtG(q, gl_q)),
                                      std::fabs(pathSlopeAtG(p, gh_p) - pathSlopeAtG(q, gh_q)));
        // Going by the end slopes, the path difference changes by no more than an eighth of the
        // coherence length per piece, so that gamma is followed too.
        n = std::max(n, (hi - lo) * drift * 8 / coherenceLen);
    }
    // Tested before the cast, and negated so that a NaN also ends here instead of being converted
    // to an integer.
    if (!(n <= kMaxPieces)) return kMaxPieces;
    return std::max(static_cast<int32_t>(std::ceil(n)), 1);
}

// Groups the waves listed for pixel i by their optical path at its centre:
// waves within a thousandth of the coherence length (their coherence factor
// is 1 to within 1e-6) add as one field. When more than kClusterLimit
// groups would form, the groups widen so that there are no more than that.
int32_t clusterWaves(const SetWork& s, int32_t i, const std::vector<int32_t>& waves, double w,
                     double size, Scratch& scratch) {
    const int32_t* list = waves.data();
    const int32_t listed = static_cast<int32_t>(waves.size());
    const double xc = i * w - size / 2 + w / 2;
    scratch.paths.resize(listed);
    scratch.order.resize(listed);
    scratch.clusterOf.assign(listed, 0);
    double lowest = 0, highest = 0;
    for (int32_t p = 0; p < listed; ++p) {
        scratch.paths[p] = pathOf(s.waves[list[p]], xc);
        scratch.order[p] = p;
        lowest = p == 0 ? scratch.paths[p] : std::min(lowest, scratch.paths[p]);
        highest = p == 0 ? scratch.paths[p] : std::max(highest, scratch.paths[p]);
    }
    const double coherenceLen = s.set->coherenceLen;
    if (!(coherenceLen > 0)) {
        // No coherence: every wave adds in power on its own.
        for (int32_t p = 0; p < listed; ++p) scratch.clusterOf[p] = p;
        // kClusterLimit does not hold on this way out, so callers must size by the returned count.
        // samplePixel does not look at cluster pairs in this case.
        return listed;
    }
    // All paths lie within one group's width, and clusterOf is already all 0, so the sort can be
    // skipped.
    if (highest - lowest <= 1e-3 * coherenceLen) return listed > 0 ? 1 : 0;
    std::sort(scratch.order.begin(), scratch.order.end(), [&](int32_t a, int32_t b) {
        return scratch.paths[a] != scratch.paths[b] ? scratch.paths[a] < scratch.paths[b] : a < b;
    });
    // The width counts from the first member of a group, not from the previous wave, so a chain of
    // close paths cannot stretch a group. With width 1, paths 0, 0.6, 1.2 and 1.8 form two groups
    // of two.
    const auto group = [&](double width) {
        int32_t clusters = 0;
        double start = 0;
        for (int32_t k = 0; k < listed; ++k) {
            const double path = scratch.paths[scratch.order[k]];
            if (k == 0 || !(path - start <= width)) {
                start = path;
                ++clusters;
            }
            scratch.clusterOf[scratch.order[k]] = clusters - 1;
        }
        return clusters;
    };
    int32_t clusters = group(1e-3 * coherenceLen);
    if (clusters > kClusterLimit) {
        const double range = scratch.paths[scratch.order.back()] - scratch.paths[scratch.order[0]];
        // Each group starts more than one width after the one before, so 17 groups would need 16
        // gaps of over range / 15 each, which is more than the range.
        clusters = group(range / (kClusterLimit - 1));
    }
    return clusters;
}

// First sample of pixel i (spacing dx from x0) at or after x.
int32_t firstSampleFrom(double x, double x0, double dx, int32_t S) {
    // Sample b sits at x0 + (b + 0.5) dx, hence the half: with x0 = 0, dx = 1 and x = 1.2 this
    // gives ceil(0.7) = 1, the sample at 1.5.
    const double f = std::ceil((x - x0) / dx - 0.5);
    // Clamped as a double so that the cast cannot overflow; S means that no sample of the pixel
    // qualifies. The loops after it settle rounding with the sample positions themselves, so a
    // wave ending at x and one starting there get the same index and neither share nor miss a
    // sample.
    int32_t b = f <= 0 ? 0 : f >= S ? S : static_cast<int32_t>(f);
    while (b > 0 && x0 + (b - 0.5) * dx >= x) --b;
    while (b < S && x0 + (b + 0.5) * dx < x) ++b;
    return b;
}

}  // namespace

void prepareSet(const BeamSet& set, int32_t N, double w, double size, SetWork& s) {
    s.set = &set;
    s.waves.clear();
    s.plainBands.clear();
    s.byStart.clear();
    // The floor keeps the inverse finite for a zero or negative wavelength. bandSampler gets the
    // wavelength as it is, so the bands of such a set become plain bands.
    s.lambdaMm = 1e-6 * std::max(set.wavelength, 1e-3);
    s.inverseLambda = 1 / s.lambdaMm;
    s.k = 2 * kPi * s.inverseLambda;
    const CoherencyRoot root = coherencyRoot(set.coherency);
    // With l11 = 0 the second column of every T L is 0, so samplePixel can leave out f[1] and
    // f[3].
    s.polarized = root.l11 == Complex{0, 0};
    for (int32_t i = 0; i < static_cast<int32_t>(set.spans.size()); ++i) {
        const CoherentSpan& span = set.spans[i];
        if (!(span.to - span.from > 1e-12)) continue;  // its power lands at one point
        Wave v;
        v.index = i;
        v.span = spanSampler(span);
        v.lo = span.from;
        v.hi = span.to;
        v.pol = polarizationFactors(span.jones, root);
        s.waves.push_back(v);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(set.bands.size()); ++i) {
        const FocusBand& band = set.bands[i];
        Wave v;
        v.band = true;
        v.index = i;
        v.beam = bandSampler(band, set.wavelength);
        if (!(v.beam.reach > 0)) {
            s.plainBands.push_back(i);
            continue;
        }
        v.lo = v.beam.centre - v.beam.reach;
        v.hi = v.beam.centre + v.beam.reach;
        v.pol = polarizationFactors(band.jones, root);
        s.waves.push_back(v);
    }
    s.samplesAsked = s.samples = samplesPerPixel(set, w);

    // The pixels each wave reaches, and the waves in order of their first.
    const int32_t count = static_cast<int32_t>(s.waves.size());
    // An empty range marks a wave that misses the sensor. It keeps its place in waves, so that
    // indices agree, but does not enter byStart.
    s.ranges.assign(count, {0, -1});
    for (int32_t v = 0; v < count; ++v) {
        // The sensor runs from -size / 2 to size / 2. With size 10 and w = 1, a wave from -4.5 to
        // -2.2 reaches pixels 0 to 2. The limits are compared as doubles, before any cast, and a
        // NaN fails the test below.
        const double j0 = std::max(std::floor((size / 2 + s.waves[v].lo) / w), 0.0);
        const double j1 = std::min(std::floor((size / 2 + s.waves[v].hi) / w), N - 1.0);
        if (!(j0 <= j1)) continue;
        s.ranges[v] = {static_cast<int32_t>(j0), static_cast<int32_t>(j1)};
        s.byStart.push_back(v);
    }
    std::stable_sort(s.byStart.begin(), s.byStart.end(), [&](int32_t a, int32_t b) {
        return s.ranges[a].first < s.ranges[b].first;
    });
}

bool nextStretch(const SetWork& s, PixelSweep& sweep) {
    int32_t first = sweep.last + 1;
    // remove_if keeps the order of what stays, so listed remains ascending for the lower_bound
    // insertion below.
    sweep.listed.erase(std::remove_if(sweep.listed.begin(), sweep.listed.end(),
                                      [&](int32_t v) { return s.ranges[v].second < first; }),
                       sweep.listed.end());
    if (sweep.listed.empty()) {
        if (sweep.started >= s.byStart.size()) return false;
        // No wave covers the pixels in between, so the sweep jumps straight to the next start.
        first = std::max(first, s.ranges[s.byStart[sweep.started]].first);
    }
    while (sweep.started < s.byStart.size() &&
           s.ranges[s.byStart[sweep.started]].first <= first) {
        const int32_t v = s.byStart[sweep.started++];
        sweep.listed.insert(std::lower_bound(sweep.listed.begin(), sweep.listed.end(), v), v);
    }
    // A stretch ends just before the next wave starts or where the first listed wave ends. Ranges
    // 0 to 4 and 2 to 3 give the stretches 0 to 1, 2 to 3 and 4 to 4. INT32_MAX does not survive
    // the loop, since at least one wave is listed here.
    int32_t last = sweep.started < s.byStart.size() ? s.ranges[s.byStart[sweep.started]].first - 1
                                                    : INT32_MAX;
    sweep.band = false;
    for (int32_t v : sweep.listed) {
        last = std::min(last, s.ranges[v].second);
        sweep.band = sweep.band || s.waves[v].band;
    }
    sweep.first = first;
    sweep.last = last;
    return true;
}

// Piece by piece, amplitude and phase linear across each piece:
// 2 Re(O integral of a_p a_q gamma e^{ik(path_p - path_q)}).
double pairCross(const SetWork& s, const Wave& p, const Wave& q, double lo, double hi) {
    const Complex O = overlap(p.pol, q.pol);
    // Orthogonal polarizations do not interfere, whatever their paths.
    if (O == Complex{0, 0}) return 0;
    const double coherenceLen = s.set->coherenceLen;
    if (!(coherenceLen > 0)) return 0;
    const auto delta = [&](double x) {
        return pathAtG(p.span, spanG(p.span, x)) - pathAtG(q.span, spanG(q.span, x));
    };
    const double dl = delta(lo), dh = delta(hi);
    // At kGammaReach coherence lengths gamma has fallen to kGammaFloor. Only the two ends are
    // looked at, so the factor 2 leaves room for the difference to dip between them; a change of
    // sign means it passes through 0, and the pair is kept.
    if (dl * dh > 0 && std::min(std::fabs(dl), std::fabs(dh)) > 2 * kGammaReach * coherenceLen)
        return 0;
    const int32_t n = piecesOf(s, p.span, q.span, lo, hi);
    const double h = (hi - lo) / n;
    // One shift of whole waves serves all nodes. It keeps the phases small without changing the
    // result, while dropping whole waves node by node would put jumps of 2π into t1 - t0.
    const double shift = s.lambdaMm * std::nearbyint(dl * s.inverseLambda);
    const auto node = [&](int32_t j, double& f, double& theta) {
        const double x = j == n ? hi : lo + j * h;
        const double ip = std::max(irradianceAtG(p.span, spanG(p.span, x)), 0.0);
        const double iq = std::max(irradianceAtG(q.span, spanG(q.span, x)), 0.0);
        const double d = delta(x);
        const double ratio = d / coherenceLen;
        const double gamma = std::exp(-ratio * ratio);
        f = gamma >= kGammaFloor ? std::sqrt(ip * iq) * gamma : 0.0;
        theta = s.k * (d - shift);
    };
    Complex integral{0, 0};
    double f0, t0;
    node(0, f0, t0);
    for (int32_t j = 0; j < n; ++j) {
        double f1, t1;
        node(j + 1, f1, t1);
        if (f0 != 0 || f1 != 0)
            integral +=
                h * cmul({std::cos(t0), std::sin(t0)}, linearPhaseIntegral(f0, f1, t1 - t0));
        f0 = f1;
        t0 = t1;
    }
    return 2 * (O * integral).real();
}

PixelMode planPixel(const SetWork& s, int32_t i, const std::vector<int32_t>& waves, double w,
                    double size, Scratch& scratch, double& setup, double& cost, bool costed) {
    setup = cost = 0;
    const int32_t* list = waves.data();
    const int32_t listed = static_cast<int32_t>(waves.size());
    // A lone span is covered by its exact power. A lone band is not, because its beamlet still has
    // to be sampled.
    if (listed < 2 && (listed == 0 || !s.waves[list[0]].band)) return PixelMode::Exact;
    const double x0 = i * w - size / 2, x1 = x0 + w;
    bool band = false;
    double active = 0;
    for (int32_t p = 0; p < listed; ++p) {
        const Wave& v = s.waves[list[p]];
        band = band || v.band;
        // Sums to the mean number of waves per sample: a span over a quarter of the pixel counts
        // 0.25, a band counts as covering all of it.
        active += v.band ? 1.0 : std::max(std::min(v.hi, x1) - std::max(v.lo, x0), 0.0) / w;
    }
    // Clustering is the expensive part of planning, so it is skipped when just the mode is wanted.
    // The cost returned is per sample, whereas the pairwise way below reports its total number of
    // pieces.
    const auto perSample = [&] {
        if (!costed) return 0.0;
        // Cluster pairs interfere only within the coherence length.
        const double clusters = clusterWaves(s, i, waves, w, size, scratch);
        const double pairs = s.set->coherenceLen > 0 ? clusters * clusters / 2 : 0;
        setup = listed + 2 * pairs;
        return 1 + 2 * active + pairs;
    };
    if (band) {
        cost = perSample();
        return PixelMode::Sampled;
    }
    // Overlapping span pairs, by a sweep over the spans in order of start.
    scratch.order.assign(list, list + listed);
    std::sort(scratch.order.begin(), scratch.order.end(), [&](int32_t a, int32_t b) {
        return s.waves[a].lo != s.waves[b].lo ? s.waves[a].lo < s.waves[b].lo : a < b;
    });
    scratch.pairs.clear();
    for (size_t a = 0; a < scratch.order.size(); ++a) {
        const Wave& p = s.waves[scratch.order[a]];
        for (size_t b = a + 1; b < scratch.order.size(); ++b) {
            const Wave& q = s.waves[scratch.order[b]];
            // Starts ascend, so once one span begins at or past the end of p or of the pixel, no
            // later one can meet p here.
            if (q.lo >= std::min(p.hi, x1)) break;
            if (std::min({p.hi, q.hi, x1}) > std::max({p.lo, q.lo, x0})) {
                // The 33rd pair tips the pixel over to sampling, leaving scratch.pairs partly
                // filled. When costed, perSample rewrites scratch.order through clusterWaves, so
                // this loop must not go on after it.
                if (static_cast<int32_t>(scratch.pairs.size()) == kPairPixelLimit) {
                    cost = perSample();
                    return PixelMode::Sampled;
                }
                // Smaller index first, so a pair reads the same whichever span starts first.
                scratch.pairs.push_back({std::min(scratch.order[a], scratch.order[b]),
                                         std::max(scratch.order[a], scratch.order[b])});
            }
        }
    }
    if (scratch.pairs.empty()) return PixelMode::Exact;
    if (!costed) return PixelMode::Pairs;
    for (const auto& [a, b] : scratch.pairs) {
        const Wave& p = s.waves[a];
        const Wave& q = s.waves[b];
        cost += piecesOf(s, p.span, q.span, std::max({p.lo, q.lo, x0}), std::min({p.hi, q.hi, x1}));
    }
    return PixelMode::Pairs;
}

void samplePixel(const SetWork& s, int32_t i, const std::vector<int32_t>& waves, double w,
                 double size, Scratch& scratch, double& with, double& without) {
    const int32_t* list = waves.data();
    const int32_t listed = static_cast<int32_t>(waves.size());
    const int32_t S = s.samples;
    const double x0 = i * w - size / 2, dx = w / S;
    const int32_t clusters = clusterWaves(s, i, waves, w, size, scratch);
    const double coherenceLen = s.set->coherenceLen;

    // Coherence factors between clusters, from their paths at the centre.
    scratch.clusters.assign(clusters, Cluster{});
    for (int32_t p = 0; p < listed; ++p) {
        Cluster& c = scratch.clusters[scratch.clusterOf[p]];
        c.pathSum += scratch.paths[p];
        ++c.count;
    }
    if (coherenceLen > 0) {
        // Filled for c < d only, the half that the sample loop reads. Mean paths one coherence
        // length apart give e^-1 = 0.37, two apart 0.018; factors below the floor stay 0 and their
        // pairs are skipped.
        scratch.gamma.assign(static_cast<size_t>(clusters) * clusters, 0.0);
        for (int32_t c = 0; c < clusters; ++c) {
            for (int32_t d = c + 1; d < clusters; ++d) {
                const double ratio = (scratch.clusters[d].pathSum / scratch.clusters[d].count -
                                      scratch.clusters[c].pathSum / scratch.clusters[c].count) /
                                     coherenceLen;
                const double gamma = std::exp(-ratio * ratio);
                if (gamma >= kGammaFloor) scratch.gamma[c * clusters + d] = gamma;
            }
        }
    }

    scratch.tracks.clear();
    for (int32_t p = 0; p < listed; ++p) {
        const Wave& v = s.waves[list[p]];
        WaveTrack t;
        t.wave = list[p];
        t.cluster = scratch.clusterOf[p];
        t.begin = firstSampleFrom(v.lo, x0, dx, S);
        t.end = firstSampleFrom(v.hi, x0, dx, S);
        // A wave that slips between two samples adds nothing here. For a span this loses
        // interference but not its power, which is not taken from the samples.
        if (t.begin >= t.end) continue;
        BandPhase& ph = scratch.phases[t.wave];
        const int64_t sample = int64_t{i} * S + t.begin;
        // Samples are numbered across the whole sensor. With S = 8, a band followed to the end of
        // pixel 3 leaves next at 32, which is sample 0 of pixel 4, so its phases carry on. Another
        // number, such as after a skipped pixel, starts them afresh.
        if (v.band && ph.next != sample) {
            const double x = x0 + (t.begin + 0.5) * dx;
            const double phase = wavePhase(bandPathAt(v.beam, x), s.inverseLambda);
            ph.next = sample;
            ph.carrier = {std::cos(phase), std::sin(phase)};
            // The carrier path is linear in x, so its phase turns by the same angle at each sample
            // and one complex product replaces a sine and a cosine.
            const double step = s.k * v.beam.slope * dx;
            ph.carrierStep = {std::cos(step), std::sin(step)};
            ph.u = s.k * (x - v.beam.centre) * v.beam.halfWidth;
            ph.du = s.k * dx * v.beam.halfWidth;
            ph.turn = {std::cos(ph.u), std::sin(ph.u)};
            ph.turnStep = {std::cos(ph.du), std::sin(ph.du)};
        }
        scratch.tracks.push_back(t);
    }
    std::stable_sort(scratch.tracks.begin(), scratch.tracks.end(),
                     [](const WaveTrack& a, const WaveTrack& b) { return a.begin < b.begin; });

    size_t next = 0;
    scratch.active.clear();
    double sumWith = 0, sumWithout = 0;
    for (int32_t b = 0; b < S; ++b) {
        while (next < scratch.tracks.size() && scratch.tracks[next].begin <= b)
            scratch.active.push_back(static_cast<int32_t>(next++));
        scratch.active.erase(
            std::remove_if(scratch.active.begin(), scratch.active.end(),
                           [&](int32_t t) { return scratch.tracks[t].end <= b; }),
            scratch.active.end());
        if (scratch.active.empty()) continue;
        // This also wipes pathSum, which is no longer needed once gamma has been filled. From here
        // on count tells whether the cluster has a wave at this sample.
        for (Cluster& c : scratch.clusters) c = Cluster{};
        const double x = x0 + (b + 0.5) * dx;
        double spans = 0, bands = 0;
        for (int32_t ti : scratch.active) {
            const WaveTrack& t = scratch.tracks[ti];
            const Wave& v = s.waves[t.wave];
            Complex z;
            if (v.band) {
                BandPhase& ph = scratch.phases[t.wave];
                double sinc, g;
                if (std::fabs(ph.u) < 1e-3) {
                    const double u2 = ph.u * ph.u;
                    sinc = 1 - u2 / 6;
                    g = ph.u * (1.0 / 3 - u2 / 30);
                } else {
                    const double inverse = 1 / ph.u;
                    sinc = ph.turn.imag() * inverse;
                    // Equal to (sin u - u cos u) / u², as in bandEnvelope, with sine and cosine
                    // read from turn.
                    g = (sinc - ph.turn.real()) * inverse;
                }
                const double twoH = 2 * v.beam.halfWidth;
                z = cmul({twoH * v.beam.mean * sinc, twoH * v.beam.tilt * g}, ph.carrier);
                // The phases must advance once per sample, after use, together with next;
                // otherwise the next pixel would carry on from a wrong phase.
                ph.carrier = cmul(ph.carrier, ph.carrierStep);
                ph.turn = cmul(ph.turn, ph.turnStep);
                ph.u += ph.du;
                ++ph.next;
                bands += std::norm(z);
            } else {
                const double g = spanG(v.span, x);
                const double I = std::max(irradianceAtG(v.span, g), 0.0);
                const double phase = wavePhase(pathAtG(v.span, g), s.inverseLambda);
                z = std::sqrt(I) * Complex{std::cos(phase), std::sin(phase)};
                spans += I;
            }
            Cluster& c = scratch.clusters[t.cluster];
            // Waves of one cluster add as complex amplitudes, entry by entry of T L, so their
            // mutual interference is contained in the squared modulus below.
            c.f[0] += cmul(z, v.pol.m00);
            c.f[2] += cmul(z, v.pol.m10);
            if (!s.polarized) {
                c.f[1] += cmul(z, v.pol.m01);
                c.f[3] += cmul(z, v.pol.m11);
            }
            ++c.count;
        }
        double total = 0;
        for (int32_t c = 0; c < clusters; ++c) {
            const Cluster& fc = scratch.clusters[c];
            if (fc.count == 0) continue;
            total += std::norm(fc.f[0]) + std::norm(fc.f[1]) + std::norm(fc.f[2]) +
                     std::norm(fc.f[3]);
            if (!(coherenceLen > 0)) continue;
            for (int32_t d = c + 1; d < clusters; ++d) {
                const double gamma = scratch.gamma[c * clusters + d];
                const Cluster& fd = scratch.clusters[d];
                if (gamma == 0 || fd.count == 0) continue;
                const Complex o = cmulConj(fc.f[0], fd.f[0]) + cmulConj(fc.f[1], fd.f[1]) +
                                  cmulConj(fc.f[2], fd.f[2]) + cmulConj(fc.f[3], fd.f[3]);
                total += 2 * gamma * o.real();
            }
        }
        // The span powers are counted elsewhere, so they come off here and leave interference plus
        // band power. Two equal spans of irradiance 1, in phase and with unit overlap, give 4 - 2
        // = 2. The clamp keeps the total irradiance from going negative before that.
        sumWith += std::max(total, 0.0) - spans;
        sumWithout += bands;
    }
    // Midpoint rule: each sample stands for a width dx. Both results are added to what the caller
    // passed in, not assigned.
    with += sumWith * dx;
    without += sumWithout * dx;
}
