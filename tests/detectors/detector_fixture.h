// Small records the readout tests build their cases from.
#pragma once

#include <cstdint>

#include "model/element.h"

// A bare detector element of the given active width and pixel count.
inline Element testDetector(double size, int32_t pixels) {
    Element d;
    d.id = 100;
    d.type = Detector;
    d.size = size;
    d.pixels = pixels;
    return d;
}
