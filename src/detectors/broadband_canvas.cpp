#include "detectors/broadband_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Sub-steps of tables kept for reuse (some 80 bytes each); further tables
// are made afresh when needed, so memory stays bounded on any bench.
constexpr size_t kCachedSteps = size_t{1} << 16;

// A sub-step over more bins of the histogram than this has the whole bins
// inside its stretch added as one run.
constexpr int32_t kDirectBins = 16;

// A sub-step stands for the h-wide stretch around its wavelength; put into
// the single bin of its centre, steps of 0.2 nm in bins of another width
// would paint a flat lamp as a comb. So its power is shared over the bins
// that stretch overlaps (clipped to the histogram, the whole power kept),
// and only a centre off the histogram loses it.
void addPieces(const FillCanvas& c, StepTable& table, FillStep& st, double lambda, double h) {
    // The first two pieces go into the step itself, any further ones into the
    // table's list; a missing piece adds nothing to the spare bin.
    st.bin[0] = st.bin[1] = c.bins;
    st.firstPiece = static_cast<uint32_t>(table.pieces.size());
    uint32_t count = 0;
    auto add = [&](int32_t bin, double share) {
        if (count < 2) {
            st.bin[count] = bin;
            st.share[count] = share;
        } else {
            table.pieces.push_back({bin, share});
        }
        ++count;
    };
    const double binCount = c.bins;
    const double scale = binCount / (c.spectrumMax - c.spectrumMin);
    const double centre = (lambda - c.spectrumMin) * scale;
    if (!(centre >= 0 && centre < binCount)) return;
    const double f0 = std::max((lambda - h / 2 - c.spectrumMin) * scale, 0.0);
    const double f1 = std::min((lambda + h / 2 - c.spectrumMin) * scale, binCount);
    const double length = f1 - f0;
    const int32_t first = static_cast<int32_t>(f0);
    const int32_t last = std::min(static_cast<int32_t>(f1), static_cast<int32_t>(binCount) - 1);
    if (!(length > 1e-9) || first >= last) {
        add(static_cast<int32_t>(centre), 1.0);
    } else {
        auto piece = [&](int32_t b) {
            const double overlap = std::min(b + 1.0, f1) - std::max(static_cast<double>(b), f0);
            if (overlap > 0) add(b, overlap / length);
        };
        if (last - first <= kDirectBins) {
            for (int32_t b = first; b <= last; ++b) piece(b);
        } else {
            piece(first);
            piece(last);
            st.runFirst = first + 1;
            st.runLast = last - 1;
            st.runShare = 1.0 / length;
        }
    }
    st.pieceCount = count > 2 ? count - 2 : 0;
}

}  // namespace

void resetCanvas(FillCanvas& c, int32_t pixels, double size, const DetectorReadout& r) {
    c.spectrumMin = r.spectrumMin;
    c.spectrumMax = r.spectrumMax;
    c.n = pixels;
    c.size = size;
    c.w = size / pixels;
    c.direct.assign(4 * (static_cast<size_t>(pixels) + 1), 0.0);
    c.run.assign(4 * (static_cast<size_t>(pixels) + 1), 0.0);
    c.slope.clear();  // made by the first swept step
    c.cover.assign(static_cast<size_t>(pixels) + 1, 0);
    c.bins = static_cast<int32_t>(r.spectrum.size());
    c.spectrum.assign(r.spectrum.size() + 1, 0.0);
    c.spectrumRuns = {};
    c.used = false;
    c.tables.clear();
    c.cachedSteps = 0;
}

const StepTable& stepTable(FillCanvas& c, const Element& source, const SpectrumBins& bins,
                           double l0, double l1, int n) {
    const auto key = std::make_tuple(source.id, l0, l1, n);
    auto it = c.tables.find(key);
    if (it != c.tables.end()) return it->second;
    StepTable* made = &c.scratch;
    if (c.cachedSteps + static_cast<size_t>(n) <= kCachedSteps) {
        made = &c.tables[key];
        c.cachedSteps += static_cast<size_t>(n);
    }
    StepTable& t = *made;
    const size_t count = static_cast<size_t>(n);
    t.lambda.resize(count);
    t.weight.resize(count);
    t.steps.assign(count, FillStep{});
    t.pieces.clear();
    const double h = (l1 - l0) / n;
    for (size_t i = 0; i < count; ++i) {
        const double lambda = l0 + (static_cast<double>(i) + 0.5) * h;
        t.lambda[i] = lambda;
        t.weight[i] = spectralWeight(source, lambda) * h / bins.rawTotal;
        const Rgb rgb = wavelengthColor(lambda);
        t.steps[i].colour = {rgb.r, rgb.g, rgb.b};
        addPieces(c, t, t.steps[i], lambda, h);
    }
    return t;
}

// Adds atZero + j·perPixel to each pixel j of first..last (clipped), in each
// channel times its colour share.
void addRun(FillCanvas& c, int32_t first, int32_t last, double atZero, double perPixel,
            const FillColour& colour) {
    first = std::max(first, 0);
    last = std::min(last, c.n - 1);
    if (first > last) return;
    if (c.slope.empty()) c.slope.assign(c.run.size(), 0.0);
    const double share[4] = {1, colour.r, colour.g, colour.b};
    double* start = &c.run[4 * static_cast<size_t>(first)];
    double* stop = &c.run[4 * (static_cast<size_t>(last) + 1)];
    double* slopeStart = &c.slope[4 * static_cast<size_t>(first)];
    double* slopeStop = &c.slope[4 * (static_cast<size_t>(last) + 1)];
    for (int k = 0; k < 4; ++k) {
        start[k] += atZero * share[k];
        stop[k] -= atZero * share[k];
        slopeStart[k] += perPixel * share[k];
        slopeStop[k] -= perPixel * share[k];
    }
    ++c.cover[first];
    --c.cover[last + 1];
}

double depositSwept(FillCanvas& c, double x, double width, double motion, double power,
                    const FillColour& colour) {
    if (!(power > 0) || !std::isfinite(x) || !std::isfinite(width) || !std::isfinite(motion))
        return 0;
    width = std::fabs(width);
    motion = std::fabs(motion);
    const double longer = std::max(width, motion), ramp = std::min(width, motion);
    const double u0 = x - longer / 2 - ramp / 2, u3 = x + longer / 2 + ramp / 2;
    // Without slopes worth the name the trapezoid is a plain box.
    if (!(ramp > 1e-6 * longer) || longer < 0.001) {
        const double u1 = std::max(u3, u0);
        return depositSpan(c, u0, u1, power, power / (u1 - u0), colour);
    }
    const double n = c.n;
    if (!(u0 < n && u3 > 0)) return 0;
    const double u1 = u0 + ramp, u2 = std::max(u3 - ramp, u1);
    const double h = power / longer;  // height of the plateau
    const double slope = h / ramp;
    // Power between the left end and u.
    auto below = [&](double u) {
        if (u <= u0) return 0.0;
        if (u >= u3) return power;
        if (u < u1) return slope * (u - u0) * (u - u0) / 2;
        if (u <= u2) return h * ramp / 2 + h * (u - u1);
        return power - slope * (u3 - u) * (u3 - u) / 2;
    };
    // The pixels holding a corner get their share directly; the whole pixels
    // between corners take a straight run each.
    auto pixelOf = [&](double u) {
        return static_cast<int32_t>(std::clamp(std::floor(u), -1.0, n));
    };
    const int32_t corner[4] = {pixelOf(u0), pixelOf(u1), pixelOf(u2), pixelOf(u3)};
    for (int k = 0; k < 4; ++k) {
        const int32_t j = corner[k];
        if (j < 0 || j >= c.n || (k > 0 && j == corner[k - 1])) continue;
        addFillPixel(c, j, below(j + 1.0) - below(j), colour);
    }
    // Rising: pixel j holds slope·(j + 1/2 - u0); falling: slope·(u3 - j - 1/2).
    addRun(c, corner[0] + 1, corner[1] - 1, slope * (0.5 - u0), slope, colour);
    addRun(c, corner[1] + 1, corner[2] - 1, h, 0, colour);
    addRun(c, corner[2] + 1, corner[3] - 1, slope * (u3 - 0.5), -slope, colour);
    c.used = true;
    return below(std::min(u3, n)) - below(std::max(u0, 0.0));
}

void flushCanvas(FillCanvas& c, DetectorReadout& r) {
    if (!c.used) return;
    double sum[4] = {0, 0, 0, 0}, slopeSum[4] = {0, 0, 0, 0};
    int32_t count = 0;
    float* lists[4] = {r.profile.data(), r.profileRed.data(), r.profileGreen.data(),
                       r.profileBlue.data()};
    // Without swept steps there are no slopes to add.
    const double* slope = c.slope.empty() ? nullptr : c.slope.data();
    for (int32_t j = 0; j < c.n; ++j) {
        count += c.cover[j];
        for (int k = 0; k < 4; ++k) {
            const size_t at = 4 * static_cast<size_t>(j) + static_cast<size_t>(k);
            sum[k] += c.run[at];
            if (count == 0) sum[k] = 0;  // no drift left behind a closed run
            double v = c.direct[at] + sum[k];
            if (slope) {
                slopeSum[k] += slope[at];
                if (count == 0) slopeSum[k] = 0;
                v += j * slopeSum[k];
            }
            lists[k][j] += static_cast<float>(v);
        }
    }
    settleSpans(c.spectrumRuns);
    for (int32_t b = 0; b < c.bins; ++b) {
        const double v = c.spectrum[static_cast<size_t>(b)] + spanAt(c.spectrumRuns, b).power;
        r.spectrum[static_cast<size_t>(b)] += static_cast<float>(v);
    }
}
