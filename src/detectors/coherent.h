// Coherent summation at a detector: the hits of coherent sources are rebuilt
// into wavefronts (spans between neighbouring rays, with interpolated
// irradiance and optical path) and added as waves per pixel, so that two
// beams of one source at one wavelength make fringes.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "detectors/readout.h"
#include "model/element.h"
#include "optics/jones.h"
#include "optics/trace.h"

// One piece of a wavefront on the sensor, between two rays or around one.
struct CoherentSpan {
    double from = 0, to = 0;  // mm along the face, from < to
    double power = 0;         // mW carried by the span
    double pathFrom = 0, slopeFrom = 0;
    double pathTo = 0, slopeTo = 0;
    bool linearPath = true;  // else cubic Hermite through both slopes
    Jones jones;
    double weightFrom = 1, weightTo = 1;  // relative irradiance at the ends
};

// All spans of one source at one wavelength on this detector.
struct BeamSet {
    double wavelength = 0;  // nm
    Coherency coherency;
    double coherenceLen = 0;  // mm
    std::vector<CoherentSpan> spans;
};

// (sourceId, wavelength in picometres).
using BeamSetKey = std::pair<int32_t, int64_t>;

struct CoherentSum {
    std::vector<double> with;     // per-pixel power with interference, mW
    std::vector<double> without;  // per-pixel power without interference, mW
};

// Irradiance of a span at x (mW per mm); integrates to the span's power.
double spanIrradiance(const CoherentSpan& span, double x);

// Optical path of a span at x (linear or cubic Hermite).
double spanPath(const CoherentSpan& span, double x);

// Groups coherent hits into wavefronts and their spans; w is the pixel width.
// beamCount receives the largest number of paths sharing one source and
// wavelength.
std::map<BeamSetKey, BeamSet> buildBeamSets(const std::vector<DetectorHit>& hits,
                                            const Bench& bench, double w, int32_t& beamCount);

// Sample points per pixel for a set on a sensor of N pixels of width w.
int32_t samplesPerPixel(const BeamSet& set, int32_t N, double w);

// Sums the coherent hits as waves into the readout's pixel lists and
// spectrum, sets beamCount, and returns the per-pixel powers with and
// without interference.
CoherentSum sumCoherent(DetectorReadout& readout, const std::vector<DetectorHit>& hits,
                        const Bench& bench, int32_t N, double w, double size);
