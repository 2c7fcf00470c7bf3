// The broadband fill-in of a readout: each broadband launch ray is seen on
// the detector at a few traced samples of its band, and the band between
// them is painted by interpolating position, footprint and power, so that a
// spectrometer shows a continuous band rather than a row of lines.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "detectors/readout.h"
#include "model/element.h"

// One traced sample of a broadband launch ray on the detector.
struct BandRecord {
    int32_t sampleIndex = 0;
    double pos = 0;             // mm along the face
    double powerPerWeight = 0;  // mW per unit of spectral weight
    double a = 0, b = 0;        // footprint offsets from pos, a <= 0 <= b
};

// The samples of each launch ray, keyed by (sourceId, rayHash); the source
// must be on the bench.
using BandGroups = std::map<std::pair<int32_t, uint64_t>, std::vector<BandRecord>>;

// Paints every group into the readout's pixel lists and spectrum, which must
// already be sized; size is the sensor's width in mm. The groups' records
// are sorted in place.
void fillBroadband(DetectorReadout& readout, double size, const Bench& bench, BandGroups& groups);
