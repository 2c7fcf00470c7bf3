// Element frames: the frame of each element with its surface constants and
// reach, and the ideal-lens figures through a cache.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/ray.h"

ElementFrame buildFrame(const Element& e) {
    ElementFrame f;
    f.element = &e;
    f.id = e.id;
    f.type = e.type;
    f.idealLens = e.type == Lens && e.lModel == LensIdeal;
    const BenchVec centre = bodyCentre(e);
    const ElementAxes axes = elementAxes(e);
    f.cx = centre.x;
    f.cy = centre.y;
    f.ax = axes.ax;
    f.ay = axes.ay;
    f.px = axes.px;
    f.py = axes.py;
    f.h = e.size / 2;
    if (e.type == Mirror) {
        f.c = mirrorSurface(e, f.k);
    } else if (e.type == Lens) {
        lensCurvatures(e, f.c1, f.c2);
        const double t = e.thickness;
        f.frontVertex = -t / 2;
        f.rearVertex = t / 2;
        f.frontEdge = conicSag(f.c1, 0, f.h) - t / 2;
        f.rearEdge = conicSag(f.c2, 0, f.h) + t / 2;
    } else if (e.type == Aperture) {
        f.innerHalf = e.opening / 2;
    }
    // The reach of the surfaces about the body centre. A conic's vertex
    // sheet never lies farther from its vertex plane than conicSag at h
    // (which also bounds it where h is beyond the conic's own extent).
    double uReach = 0;
    if (e.type == Mirror) {
        uReach = std::abs(conicSag(f.c, f.k, f.h));
    } else if (e.type == Lens) {
        uReach = std::max({std::abs(f.frontVertex) + std::abs(conicSag(f.c1, 0, f.h)),
                           std::abs(f.rearVertex) + std::abs(conicSag(f.c2, 0, f.h)),
                           std::abs(f.frontEdge), std::abs(f.rearEdge)});
    }
    // The planes of an ideal lens move with the wavelength: no bound.
    const bool bounded = e.type != Source && !f.idealLens;
    const double reach = std::hypot(f.h, uReach);
    if (bounded && std::isfinite(reach)) f.reach = reach * (1 + 1e-9) + 1e-9;
    return f;
}

std::vector<ElementFrame> buildFrames(const Bench& bench, int32_t& idealLensCount) {
    std::vector<ElementFrame> frames;
    frames.reserve(bench.elements.size());
    idealLensCount = 0;
    for (const Element& e : bench.elements) {
        if (e.type == Source) continue;
        ElementFrame& f = frames.emplace_back(buildFrame(e));
        f.slot = static_cast<int32_t>(frames.size() - 1);
        if (f.idealLens) f.lensSlot = idealLensCount++;
    }
    return frames;
}

const LensData& frameLensData(LensCache& cache, const ElementFrame& f, double wavelength) {
    LensCache::Entry& entry = cache.entries[static_cast<size_t>(f.lensSlot)];
    if (!(entry.wavelength == wavelength)) {
        entry.lens = lensData(*f.element, wavelength);
        entry.wavelength = wavelength;
    }
    return entry.lens;
}

