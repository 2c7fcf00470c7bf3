// Small benches for the tracer tests: element makers that read like a lab
// notebook, and a few helpers to look at segments and hits.
#pragma once

#include <cmath>
#include <numbers>

#include "model/element.h"
#include "optics/trace.h"

namespace fixture {

inline constexpr double kDeg = std::numbers::pi / 180.0;

inline Element element(ElementType type, double x, double y, double angle, double size = 25.4) {
    Element e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.angle = angle;
    e.size = size;
    return e;
}

// A laser of one ray: the simplest probe.
inline Element probe(double x, double y, double angle, double wavelength = 532,
                     double power = 1) {
    Element e = element(Source, x, y, angle, 2);
    e.srcKind = 2;
    e.rays = 1;
    e.wavelength = wavelength;
    e.power_mW = power;
    return e;
}

inline Element linearProbe(double x, double y, double angle, double polAngle,
                           double wavelength = 532) {
    Element e = probe(x, y, angle, wavelength);
    e.polKind = 1;
    e.polAngle = polAngle;
    return e;
}

// A detector whose sensitive face looks along `facing` degrees.
inline Element detector(double x, double y, double facing, double size = 50) {
    return element(Detector, x, y, facing, size);
}

inline int32_t add(Bench& b, const Element& e) { return addElement(b, e).id; }

// Direction of a segment in degrees.
inline double segmentAngle(const RaySegment& s) {
    return std::atan2(s.y2 - s.y1, s.x2 - s.x1) / kDeg;
}

inline double powerOn(const TraceResult& r, int32_t detectorId) {
    double p = 0;
    auto it = r.detectorHits.find(detectorId);
    if (it == r.detectorHits.end()) return 0;
    for (const DetectorHit& h : it->second) p += h.power;
    return p;
}

inline double balance(const TraceResult& r) {
    return r.emitted - (r.onDetectors + r.absorbed + r.leftBench);
}

}  // namespace fixture
