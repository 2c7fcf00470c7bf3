// The broadband fill-in of a readout: each broadband launch ray is seen on
// the detector at a few traced samples of its band, and the band between
// them is painted by interpolating position, footprint and power, so that a
// spectrometer shows a continuous band rather than a row of lines.
#pragma once

#include <cstdint>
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

// A traced sample as the readout found it, with the launch ray it belongs
// to: the samples of one (sourceId, rayHash) are filled in together.
struct BandSample {
    int32_t sourceId = 0;
    uint64_t rayHash = 0;
    const Element* source = nullptr;  // the broadband source, on the bench
    BandRecord record;
};

// Paints the launch rays, in order of (sourceId, rayHash), into the
// readout's pixel lists and spectrum, which must already be sized; size is
// the sensor's width in mm. The work is bounded: past a budget of sub-steps
// for the whole readout, every band is painted in fewer, wider steps.
void fillBroadband(DetectorReadout& readout, double size, const Bench& bench,
                   const std::vector<BandSample>& samples, SpectrumCache* spectra = nullptr);
