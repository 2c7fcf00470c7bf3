// Light sources: the launch pattern of each source kind, the polarization
// state of a source, the launch identities, and the per-source data of the
// launch step (wavelength samples, power shares and drawing brightness).
#pragma once

#include <cstdint>
#include <vector>

#include "model/element.h"
#include "optics/jones.h"
#include "optics/ray.h"
#include "optics/spectrum.h"

// One launch position and direction in the source's frame (it emits to +u).
struct LaunchRay {
    double u = 0;
    double v = 0;
    double du = 1;
    double dv = 0;
    double weight = 1;  // relative power
    int32_t subBeam = 0;  // emitter point of a diffuse area, else 0
    double pathOffset = 0;  // optical path already travelled (curved wavefront)
};

// The launch rays of a source by its srcKind (any unknown kind is a
// collimated beam).
std::vector<LaunchRay> launchRays(const Element& source);

// Coherency matrix of the source's polarization (polKind, polAngle).
Coherency sourceCoherency(const Element& source);

// Launch identities: rayHash of launch ray j of a source, and pathHash of an
// emitter point (subBeam) of a source.
uint64_t launchRayHash(int32_t sourceId, int32_t rayIndex);
uint64_t launchPathHash(int32_t sourceId, int32_t subBeam);

// Everything the launch step needs about one source.
struct SourceLaunch {
    const Element* source = nullptr;
    std::vector<double> wavelengths;  // sample k
    std::vector<double> weights;      // power share w_k of sample k
    std::vector<LaunchRay> rays;      // launch ray j
    double weightSum = 0;             // Q, the sum of the launch weights
    float brightnessScale = 1;        // the strongest ray draws at brightness 1
    Coherency coherency;
    double cx = 0, cy = 0;  // body centre
    double ax = 1, ay = 0;  // axis
    double px = 0, py = 1;  // across direction
};

// Fills `out` for a source; false when it launches nothing (no power, no
// launch rays or no launch weight). Dichroic band edges of the bench split
// the bins of a broadband source.
// With a cache, the bins of a broadband source come from it when they can.
bool prepareSourceLaunch(const Element& source, const Bench& bench, SourceLaunch& out,
                         SpectrumCache* cache = nullptr);

// Number of rays a prepared source launches: samples x launch rays.
inline int64_t launchCount(const SourceLaunch& s) {
    return static_cast<int64_t>(s.wavelengths.size()) * static_cast<int64_t>(s.rays.size());
}

// The launch ray for sample k and launch ray j of a prepared source.
Ray makeLaunchRay(const SourceLaunch& s, size_t k, size_t j);
