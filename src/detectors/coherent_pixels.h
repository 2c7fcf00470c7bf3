// Summing one beam set over the pixels: the set made ready (its waves and
// per-pixel lists), how each pixel is summed (exact span powers only, span
// pairs integrated piece by piece, or sampled fields), and those sums.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "detectors/coherent.h"
#include "detectors/coherent_fields.h"

// Up to this many overlapping span pairs in a pixel are integrated pair by
// pair; more are sampled.
constexpr int32_t kPairPixelLimit = 32;
// At most this many groups of waves of nearly equal path per sampled pixel.
constexpr int32_t kClusterLimit = 16;
// Pieces of a pairwise integral are short enough that the phase bends from
// a straight line by at most this (radians), and at most this many.
constexpr double kPhaseBend = 0.05;
constexpr int32_t kMaxPieces = 16;
// Coherence factors below this add nothing.
constexpr double kGammaFloor = 1e-6;
// sqrt(-ln kGammaFloor): beyond this many coherence lengths nothing adds.
constexpr double kGammaReach = 3.7169221888498383;

// A span or a band as the pixel sums see it.
struct Wave {
    double lo = 0, hi = 0;  // reach on the face: from <= x < to
    bool band = false;
    int32_t index = 0;  // in the set's spans or bands
    SpanSampler span;
    BandSampler beam;
    PolarizationFactors pol;
};

// The samples of a set lie evenly across the whole sensor, so a band's
// phases turn by fixed steps from one sample to the next, also across pixel
// borders; they are worked out afresh only where a band starts.
struct BandPhase {
    int64_t next = -1;             // the sample the phases below belong to
    Complex carrier, carrierStep;  // e^{i k path}
    Complex turn, turnStep;        // e^{i u}, u = k (x - centre) h
    double u = 0, du = 0;
};

// A wave listed for the pixel being sampled.
struct WaveTrack {
    int32_t wave = 0;
    int32_t cluster = 0;
    int32_t begin = 0, end = 0;  // the samples of the pixel it reaches
};

// Waves of practically equal path add as one field.
struct Cluster {
    Complex f[4];
    double pathSum = 0;
    int32_t count = 0;
};

enum class PixelMode { Exact, Pairs, Sampled };

// One beam set made ready for the pixels.
struct SetWork {
    const BeamSet* set = nullptr;
    double lambdaMm = 0, inverseLambda = 0, k = 0;
    bool polarized = false;  // the source coherency has rank 1: half the factors are 0
    std::vector<Wave> waves;  // spans of some width, and bands
    std::vector<int32_t> plainBands;  // bands without a beamlet: power where their rays land
    std::vector<std::pair<int32_t, int32_t>> ranges;  // per wave: first and last pixel
    std::vector<int32_t> byStart;  // waves that reach the sensor, by first pixel
    int32_t samplesAsked = 8, samples = 8;
};

// Working lists of the pixel sums, reused from pixel to pixel.
struct Scratch {
    std::vector<int32_t> order;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<double> paths;
    std::vector<int32_t> clusterOf;  // per listed wave
    std::vector<WaveTrack> tracks;
    std::vector<BandPhase> phases;  // per wave of the set being summed
    std::vector<int32_t> active;
    std::vector<Cluster> clusters;
    std::vector<double> gamma;  // coherence factor of each cluster pair
};

// Fills s (keeping its buffers) for a set on N pixels of width w.
void prepareSet(const BeamSet& set, int32_t N, double w, double size, SetWork& s);

// Walks the pixels that a set's waves reach in stretches over which the
// same waves are listed (by ascending index). Costs what the waves start
// and end, not what they cover.
struct PixelSweep {
    int32_t first = 0, last = -1;  // the stretch
    std::vector<int32_t> listed;
    bool band = false;   // a band is listed
    size_t started = 0;  // waves of byStart already listed
};
// Moves to the next stretch; false when there is none.
bool nextStretch(const SetWork& s, PixelSweep& sweep);

// A stretch needs more than span powers where a band reaches it or two
// waves meet in it.
inline bool needsMore(const PixelSweep& sweep) { return sweep.band || sweep.listed.size() > 1; }

// Which way pixel i, reached by these waves, is summed; fills scratch.pairs
// with the overlapping span pairs for the pairwise way and, when costed,
// setup and cost with the planned work (pieces, or setting up and
// evaluations per sample).
PixelMode planPixel(const SetWork& s, int32_t i, const std::vector<int32_t>& waves, double w,
                    double size, Scratch& scratch, double& setup, double& cost, bool costed);

// Cross term of spans p and q over [lo, hi].
double pairCross(const SetWork& s, const Wave& p, const Wave& q, double lo, double hi);

// Samples pixel i, reached by these waves: adds to with the interference
// and the band powers (the span powers are already in), to without the band
// powers. The pixels of a set are sampled in order after clearing
// scratch.phases.
void samplePixel(const SetWork& s, int32_t i, const std::vector<int32_t>& waves, double w,
                 double size, Scratch& scratch, double& with, double& without);
