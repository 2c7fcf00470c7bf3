// Runs of whole pixels that each receive one constant amount (the interior
// of a wide footprint), gathered over many hits and added to the profiles
// once. A run costs O(log N) instead of one addition per pixel, and every
// pixel ends as a sum of the positive amounts of the runs that cover it, so
// it keeps its relative accuracy beside much brighter runs (a prefix sum of
// differences would leave their rounding behind).
#pragma once

#include <cstdint>
#include <vector>

#include "detectors/readout.h"

// Power and its red, green and blue parts, as the four profile lists.
struct SpanAmount {
    double power = 0, red = 0, green = 0, blue = 0;
};

struct PixelSpans {
    int32_t pixels = 0;
    // Range-add tree over the pixels: node i covers the pixels of its two
    // children 2i and 2i + 1; the leaves are nodes pixels..2·pixels-1, and a
    // pixel receives the sum along its leaf's ancestors. Made on first use.
    std::vector<SpanAmount> nodes;
};

// Adds the amount to each of the pixels first..last (clipped to the sensor)
// of a readout with `pixels` pixels.
void addSpan(PixelSpans& spans, int32_t pixels, int32_t first, int32_t last,
             const SpanAmount& amount);

// Hands each run down to its pixels; afterwards spanAt gives what each pixel
// received in all. Call it once, after the last run was added.
void settleSpans(PixelSpans& spans);

// What pixel j received, once settled; zero when no run was added.
SpanAmount spanAt(const PixelSpans& spans, int32_t j);

// Settles the runs and adds what they gave each pixel to the readout's four
// profile lists. Nothing happens when no run was added.
void addSpansInto(DetectorReadout& readout, PixelSpans& spans);
