// A large bench for the tests of evaluations off the frame: elements of
// every non-source kind of the catalogue at seeded random places and angles
// on a 48 x 36 in board, lit by point sources spread over it, and one flat
// mirror alone in the bottom-left corner (a target to select and move). Its
// values are those its layout file reads back (an undo restores them so).
#pragma once

#include <cstdint>
#include <random>

#include "layout/layout_file.h"
#include "model/catalogue.h"
#include "model/element.h"

struct LargeBenchShape {
    int elements = 2000;  // all of them, sources and the corner mirror included
    int sources = 4;
    int raysPerSource = 21;
    // Coherent sources and fine detectors make the readouts the costly part.
    bool coherentSources = false;
    int32_t detectorPixels = 256;
    uint32_t seed = 7;
};

// Where the corner mirror stands; nothing else is within 60 mm of it.
constexpr double kLoneMirrorX = 40;
constexpr double kLoneMirrorY = 40;

inline Bench largeBench(const LargeBenchShape& shape) {
    Bench bench;
    bench.boardWidth = 48;
    bench.boardDepth = 36;
    std::mt19937 random(shape.seed);
    const auto uniform = [&random](double lo, double hi) {
        return lo + (hi - lo) * (double(random() >> 5) / double(std::mt19937::max() >> 5));
    };
    const double width = bench.boardWidth * 25.4, depth = bench.boardDepth * 25.4;

    Element mirror = createElement(4);  // flat mirror
    mirror.x = kLoneMirrorX;
    mirror.y = kLoneMirrorY;
    mirror.angle = 30;
    addElement(bench, mirror);

    for (int i = 0; i < shape.sources; ++i) {
        Element source = createElement(0);  // point source
        source.x = uniform(150, width - 50);
        source.y = uniform(150, depth - 50);
        source.angle = uniform(0, 360);
        source.rays = shape.raysPerSource;
        source.coherent = shape.coherentSources;
        addElement(bench, source);
    }
    const int kinds = int(elementCatalogue().size());
    while (int(bench.elements.size()) < shape.elements) {
        Element e = createElement(int(random() % uint32_t(kinds)));
        const double x = uniform(10, width - 10), y = uniform(10, depth - 10);
        if (e.type == Source || (x < kLoneMirrorX + 60 && y < kLoneMirrorY + 60)) continue;
        e.x = x;
        e.y = y;
        e.angle = uniform(0, 360);
        if (e.type == Detector) {
            e.pixels = shape.detectorPixels;
            e.showWindow = false;  // eighty windows would cover the canvas
        }
        addElement(bench, e);
    }
    Bench read;
    readLayout(writeLayout(bench), read);
    return read;
}
