// Coherent summation at a detector: the hits of coherent sources are rebuilt
// into wavefronts and added as waves per pixel, so that two beams of one
// source at one wavelength make fringes and a focused beam forms its
// diffraction spot.
//
// A wavefront (one source, one wavelength, one path) is cut into pieces
// between neighbouring rays. Away from a focus a piece is a span of the face
// (irradiance linear between the rays, optical path cubic through their
// slopes). Where two neighbouring rays cross near the sensor (within their
// interference period λ/Δslope of each other, and nearer than half the path
// they came) their piece is described by its directions instead: a band of
// path slopes whose plane waves add up, by Fourier transform, to a beamlet
// about λ/Δslope wide around the crossing, on its own path. Bands of
// different slopes are orthogonal, so their powers add exactly while
// together they form the diffraction-limited spot; a caustic or a fan folded
// by a curved mirror is handled alike. Span powers go into the pixels
// exactly, whatever the span's width; cross terms between spans are
// integrated piece by piece with the phase taken as linear (so sub-pixel
// fringes and narrow spans cost no samples); only bands and places where
// many waves meet are sampled, within one work budget per detector.
#pragma once

#include <cstdint>
#include <vector>

#include "detectors/readout.h"
#include "model/element.h"
#include "optics/jones.h"
#include "optics/trace.h"

// One piece of a wavefront on the sensor, between two rays or around one.
struct CoherentSpan {
    double from = 0, to = 0;  // mm along the face, from <= to
    double power = 0;         // mW carried by the span
    double pathFrom = 0, slopeFrom = 0;
    double pathTo = 0, slopeTo = 0;
    bool linearPath = true;  // else cubic Hermite through both slopes
    Jones jones;
    double weightFrom = 1, weightTo = 1;  // relative irradiance at the ends
};

// One piece of a wavefront at a focus, described by the path slopes (plane
// wave directions along the face) it covers. Its amplitude varies linearly
// with slope between the square roots of the two end weights; all of its
// plane waves pass through `path` at `centre`.
struct FocusBand {
    double slopeLow = 0, slopeHigh = 0;  // slopeLow < slopeHigh
    double power = 0;                    // mW
    double weightLow = 1, weightHigh = 1;
    double centre = 0;  // mm along the face, where its rays meet it
    double spread = 0;  // mm, how far apart those rays land
    double path = 0;    // optical path at centre, mm
    Jones jones;
};

// All pieces of one source at one wavelength on this detector.
struct BeamSet {
    int32_t sourceId = 0;
    int64_t wavelengthKey = 0;  // picometres
    double wavelength = 0;      // nm
    Coherency coherency;
    double coherenceLen = 0;  // mm
    std::vector<CoherentSpan> spans;
    std::vector<FocusBand> bands;
};

struct CoherentSum {
    std::vector<double> with;     // per-pixel power with interference, mW
    std::vector<double> without;  // per-pixel power without interference, mW
};

// Whether two neighbouring rays of a wavefront meet at a focus: they cross
// within their own interference period of each other, nearer to the face
// than half the path they have travelled.
bool raysCrossAtFocus(const DetectorHit& a, const DetectorHit& b);

// Irradiance of a span at x (mW per mm); integrates to the span's power.
double spanIrradiance(const CoherentSpan& span, double x);

// Optical path of a span at x (linear or cubic Hermite).
double spanPath(const CoherentSpan& span, double x);

// Complex amplitude of a band at x, its squared modulus in mW per mm, with
// the phase counted from the optical path `reference`.
Complex bandAmplitude(const FocusBand& band, double wavelength, double x, double reference);

// Groups coherent hits into wavefronts and their pieces, one set per source
// and wavelength key, in the order of (sourceId, wavelengthKey); w is the
// pixel width. beamCount receives the largest number of paths sharing one
// source and wavelength.
std::vector<BeamSet> buildBeamSets(const std::vector<DetectorHit>& hits, const Bench& bench,
                                   double w, int32_t& beamCount);

// The most field evaluations one detector's summation may spend; the sample
// points of all beam sets are shared out within it.
constexpr double kCoherentWorkBudget = 4e6;

// How a detector's coherent summation spends its work.
struct CoherentWork {
    double planned = 0;  // field evaluations at the sampling each set asks for
    double spent = 0;    // after sharing out the budget
    int32_t sampledPixels = 0;
    int32_t pairPixels = 0;     // pixels whose overlapping spans are integrated pairwise
    int32_t unsampledSets = 0;  // sets left without interference to keep the bound
};

// Sample points per pixel a set asks for on pixels of width w: 8, or 8 per
// fringe period at the largest angle between its waves.
int32_t samplesPerPixel(const BeamSet& set, double w);

// Plans the work of summing these sets on a sensor of N pixels of width w
// and `size` wide, without doing it.
CoherentWork planCoherentWork(const std::vector<BeamSet>& sets, int32_t N, double w,
                              double size);

// Sums the coherent hits as waves into the readout's pixel lists and
// spectrum, sets beamCount, and returns the per-pixel powers with and
// without interference.
CoherentSum sumCoherent(DetectorReadout& readout, const std::vector<DetectorHit>& hits,
                        const Bench& bench, int32_t N, double w, double size);
