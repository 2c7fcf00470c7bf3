// Small records the readout tests build their cases from.
#pragma once

#include <cstdint>
#include <vector>

#include "model/element.h"
#include "optics/spectrum.h"
#include "optics/trace.h"

// A bare detector element of the given active width and pixel count.
inline Element testDetector(double size, int32_t pixels) {
    Element d;
    d.id = 100;
    d.type = Detector;
    d.size = size;
    d.pixels = pixels;
    return d;
}

// One launch ray of the bench's first element, a broadband source with id
// 1, seen at every sample and dispersed linearly about 550 nm.
inline std::vector<DetectorHit> dispersedRay(const Bench& bench, double mmPerNm,
                                             const std::vector<double>& powerPerWeight) {
    const SpectrumBins bins = sampleSpectrum(bench.elements[0], bench);
    std::vector<DetectorHit> hits;
    for (size_t k = 0; k < bins.binCentre.size(); ++k) {
        DetectorHit h;
        h.sourceId = 1;
        h.sampleIndex = static_cast<int32_t>(k);
        h.wavelength = bins.binCentre[k];
        h.pos = (h.wavelength - 550) * mmPerNm;
        h.powerPerWeight = powerPerWeight.empty() ? 1.0 : powerPerWeight[k];
        h.power = bins.binWeight[k] * h.powerPerWeight;
        h.rayHash = 42;
        h.pathHash = 7;
        hits.push_back(h);
    }
    return hits;
}
