// Where the broadband fill-in's sub-steps land: the pixels (power and
// colour) and the spectrum histogram, summed in double and added to the
// readout at the end; and the tables of what each sub-step's wavelength
// gives (spectral weight, colour, spectrum bins), shared by the launch rays
// of a source, which mostly divide the same intervals alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "detectors/pixel_spans.h"
#include "detectors/readout.h"
#include "model/element.h"
#include "optics/spectrum.h"

struct FillColour {
    double r = 0, g = 0, b = 0;
};

// A sub-step's share of one spectrum bin.
struct SpectrumPiece {
    int32_t bin = 0;
    double share = 0;
};

// What one sub-step's wavelength gives besides its weight.
struct FillStep {
    FillColour colour;
    // Most stretches lie in one or two bins: those two pieces are added
    // without a branch (a missing one has share 0 in the spare bin); any
    // further pieces are in the table's list. None at all: off the histogram.
    int32_t bin[2] = {0, 0};
    double share[2] = {0, 0};
    uint32_t firstPiece = 0, pieceCount = 0;  // the further pieces
    // A stretch over many bins has the whole bins between its end pieces as
    // one run, each bin taking runShare.
    int32_t runFirst = 0, runLast = -1;
    double runShare = 0;
};

// The n sub-steps of an interval λ0..λ1 of one source, h = (λ1 - λ0) / n.
struct StepTable {
    std::vector<double> lambda;  // nm, centre of each sub-step
    std::vector<double> weight;  // spectral weight times h / rawTotal
    std::vector<FillStep> steps;
    std::vector<SpectrumPiece> pieces;
};

struct FillCanvas {
    int32_t n = 0;
    double size = 0, w = 0;
    // A sub-step's footprint may span many pixels at one density: its whole
    // pixels go in as a run through difference lists, only the two partial
    // end pixels directly, so a sub-step costs the same however wide it is;
    // the slopes of a swept step go in likewise, as runs whose amount grows
    // along them. A coverage count keeps pixels that no run reached at
    // exactly zero.
    // 4 per pixel: power, red, green, blue; and 4 for a spare pixel n that
    // takes the zero share of a footprint inside one pixel, so that it does
    // not wait on that pixel's own sum.
    std::vector<double> direct;
    std::vector<double> run;       // 4 per pixel + 4: difference lists of the runs
    std::vector<double> slope;     // likewise, of the amount per pixel index
    std::vector<int32_t> cover;    // n + 1: difference list of the run count
    int32_t bins = 0;              // of the histogram
    std::vector<double> spectrum;  // bins + 1: a spare bin, as for the pixels
    PixelSpans spectrumRuns;       // over the histogram's bins
    double spectrumMin = 0, spectrumMax = 0;
    bool used = false;

    std::map<std::tuple<int32_t, double, double, int>, StepTable> tables;
    size_t cachedSteps = 0;
    StepTable scratch;  // an uncached table, valid until the next one is made

    // Scratch of one band's sub-steps: pixel span, power, power per pixel.
    std::vector<double> stepU0, stepU1, stepPower, stepDensity;
};

// Sizes the canvas for a readout whose lists and spectrum are sized.
void resetCanvas(FillCanvas& canvas, int32_t pixels, double size, const DetectorReadout& r);

// The table of n sub-steps of λ0..λ1 for the source, made on first use; the
// reference holds until the next call.
const StepTable& stepTable(FillCanvas& canvas, const Element& source, const SpectrumBins& bins,
                           double l0, double l1, int n);

// Adds everything painted to the readout's pixel lists and spectrum.
void flushCanvas(FillCanvas& canvas, DetectorReadout& r);

// Paints the power of a sub-step whose footprint, `width` pixels wide,
// moves `motion` pixels while the step lasts, centred at pixel coordinate
// x: what it leaves is the footprint swept over the motion, a trapezoid, and
// consecutive steps laid end to end add up flat. Returns the power that
// landed on the sensor (the spectrum is left to the caller).
double depositSwept(FillCanvas& canvas, double x, double width, double motion, double power,
                    const FillColour& colour);

// Two doubles at once, as one instruction each (SSE2); the same IEEE
// operations as one at a time.
typedef double FillPair __attribute__((vector_size(16)));

inline void addFillPixel(FillCanvas& c, int32_t j, double amount, const FillColour& colour) {
    double* d = &c.direct[4 * static_cast<size_t>(j)];
    FillPair lo, hi;
    std::memcpy(&lo, d, sizeof lo);
    std::memcpy(&hi, d + 2, sizeof hi);
    const FillPair a = {amount, amount};
    // amount x 1 is amount exactly: the power channel is unchanged.
    lo += a * FillPair{1.0, colour.r};
    hi += a * FillPair{colour.g, colour.b};
    std::memcpy(d, &lo, sizeof lo);
    std::memcpy(d + 2, &hi, sizeof hi);
}

// Spreads power evenly over the pixel coordinates u0 <= u1 (a pixel is one
// unit wide), given density = power / (u1 - u0): the shares of
// depositPower, without the spectrum, which is left to the caller. Returns
// the power that landed on the sensor.
inline double depositSpan(FillCanvas& c, double u0, double u1, double power, double density,
                          const FillColour& colour) {
    if (!(power > 0)) return 0;
    if (!std::isfinite(u0) || !std::isfinite(u1)) return 0;
    // Pixel indices by truncation, once the coordinates are known to lie in
    // [0, n]: there it equals std::floor, which costs a dozen instructions
    // without SSE4.1.
    const double n = c.n;
    auto whole = [](double u) { return static_cast<double>(static_cast<int32_t>(u)); };
    double landed = 0;
    if (u1 - u0 < 0.001) {
        if (!(u0 >= 0 && u0 < n)) return 0;
        addFillPixel(c, static_cast<int32_t>(u0), power, colour);
        landed = power;
    } else {
        if (!(u0 < n && u1 >= 0)) return 0;  // wholly off the sensor
        const double jFirst = u0 > 0 ? whole(u0) : 0.0;
        const double jLast = u1 < n ? whole(u1) : n - 1.0;
        if (jFirst > jLast) return 0;
        const int32_t a = static_cast<int32_t>(jFirst), b = static_cast<int32_t>(jLast);
        // End pixels may be partial; everything between is covered whole.
        // Both ends are added without a branch (the two cases alternate too
        // irregularly to be predicted): a footprint inside one pixel (a = b)
        // adds a zero share to the spare pixel.
        const double twoEnds = std::min(1.0, static_cast<double>(b - a));
        const double overlapA = std::max(0.0, std::min(a + 1.0, u1) - std::max(jFirst, u0));
        const double overlapB =
            std::max(0.0, (std::min(b + 1.0, u1) - std::max(jLast, u0)) * twoEnds);
        const double shareA = density * overlapA;
        const double shareB = density * overlapB;
        addFillPixel(c, a, shareA, colour);
        addFillPixel(c, a == b ? c.n : b, shareB, colour);
        landed += shareA;
        landed += shareB;
        if (b - a >= 2) {
            double* start = &c.run[4 * (static_cast<size_t>(a) + 1)];
            double* stop = &c.run[4 * static_cast<size_t>(b)];
            const double share[4] = {density, density * colour.r, density * colour.g,
                                     density * colour.b};
            for (int k = 0; k < 4; ++k) {
                start[k] += share[k];
                stop[k] -= share[k];
            }
            ++c.cover[a + 1];
            --c.cover[b];
            landed += density * (b - a - 1);
        }
    }
    c.used = true;
    return landed;
}

// depositSpan over the face interval [from, to] (mm from the centre).
inline double deposit(FillCanvas& c, double from, double to, const FillColour& colour,
                      double power) {
    const double u0 = (std::min(from, to) + c.size / 2) / c.w;
    const double u1 = (std::max(from, to) + c.size / 2) / c.w;
    return depositSpan(c, u0, u1, power, power / (u1 - u0), colour);
}

// Adds the power of sub-step i of the table to the spectrum bins it covers.
inline void addStepSpectrum(FillCanvas& c, const StepTable& t, size_t i, double power) {
    const FillStep& st = t.steps[i];
    c.spectrum[static_cast<size_t>(st.bin[0])] += power * st.share[0];
    c.spectrum[static_cast<size_t>(st.bin[1])] += power * st.share[1];
    for (uint32_t k = 0; k < st.pieceCount; ++k) {
        const SpectrumPiece& piece = t.pieces[st.firstPiece + k];
        c.spectrum[static_cast<size_t>(piece.bin)] += power * piece.share;
    }
    if (st.runFirst <= st.runLast)
        addSpan(c.spectrumRuns, c.bins, st.runFirst, st.runLast, {power * st.runShare, 0, 0, 0});
}
