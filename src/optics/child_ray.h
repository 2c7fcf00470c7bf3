// How an interaction makes its children: the forms in which a rule knows
// its Jones matrix, and spawnRay, which writes a child straight into the
// stack slot it will occupy. Inline: every rule makes its children here.
#pragma once

#include <cmath>
#include <cstdint>

#include "optics/interactions.h"
#include "optics/jones.h"
#include "optics/ray.h"
#include "optics/trace_sink.h"

// What an interaction asks of one outgoing ray.
struct ChildRay {
    double du = 0, dv = 0;    // direction in the element frame
    double power = 0;         // passed on before polarization
    int32_t orderTag = 0;
    int32_t skipId = -1;      // element the child's next hit search ignores
    double extraPath = 0;     // added to the optical path at the hit
    double mediumIndex = 0;   // > 0: the medium the child travels in
};

// The element's Jones matrix for one child, in the form the rule knows it
// to have; a rule that passes none lets the light through unchanged, one
// that passes a Jones has its form told from its values.
// diag(s0, s1) with s0, s1 = +-1: mirrors and plain splitter faces.
struct SignDiagonal {
    double s0 = 1, s1 = -1;
};
// Any other diagonal matrix: polarizing splitter faces.
struct DiagonalJones {
    Complex m00{1, 0}, m11{1, 0};
};

inline constexpr SignDiagonal kMirrorJones{1, -1};  // Rm

// The faces of splitters met with local direction du.
inline SignDiagonal splitterReflectJones(double du) {  // Rs
    const double s = du >= 0 ? -1.0 : 1.0;
    return {s, -s};
}
inline DiagonalJones pbsReflectJones(double du) {  // Ps
    const double s = du >= 0 ? -1.0 : 1.0;
    return {Complex(0, 0), Complex(-s, 0)};
}
inline constexpr DiagonalJones kPbsTransmitJones{Complex(1, 0), Complex(0, 0)};  // Pp

// The child's matrix j and the share of the light it lets through, for a
// parent whose light is not plain or a matrix that does not keep it so.
inline double childJones(const Ray& parent, Jones& j) {
    j = parent.jones;
    return transmittedShare(j, parent.coherency);
}

inline double childJones(const Ray& parent, Jones& j, SignDiagonal m) {
    j = diagonalTimes(Complex(m.s0, 0), Complex(m.s1, 0), parent.jones);
    return transmittedShare(j, parent.coherency);
}

inline double childJones(const Ray& parent, Jones& j, const DiagonalJones& m) {
    j = diagonalTimes(m.m00, m.m11, rayJones(parent));
    return transmittedShare(j, parent.coherency);
}

inline double childJones(const Ray& parent, Jones& j, const Jones& m) {
    j = m * rayJones(parent);
    return transmittedShare(j, parent.coherency);
}

// The forms that keep plain light plain, and the signs of the child's
// matrix then.
inline constexpr bool keepsPlain() { return true; }
inline constexpr bool keepsPlain(SignDiagonal) { return true; }
inline constexpr bool keepsPlain(const DiagonalJones&) { return false; }
inline constexpr bool keepsPlain(const Jones&) { return false; }
inline uint8_t plainChildSigns(uint8_t signs) { return signs; }
inline uint8_t plainChildSigns(uint8_t signs, SignDiagonal m) {
    return signDiagonalTimes(m.s0, m.s1, signs);
}
template <class Form>
uint8_t plainChildSigns(uint8_t signs, const Form&) {
    return signs;  // not reached: the form does not keep light plain
}

// What every descendant of a launch ray keeps of it.
inline void inheritLaunch(Ray& child, const Ray& parent) {
    // A new field of Ray must be set here or by spawnRay: slots are reused.
    static_assert(sizeof(Ray) == 232);
    child.wavelength = parent.wavelength;
    child.startPower = parent.startPower;
    child.sampleWeight = parent.sampleWeight;
    child.brightnessScale = parent.brightnessScale;
    child.sourceId = parent.sourceId;
    child.sampleIndex = parent.sampleIndex;
    child.rayIndex = parent.rayIndex;
    child.subBeam = parent.subBeam;
    child.coherency = parent.coherency;
}

// Pushes the child of at.ray leaving the point (at.x, at.y). The power it
// gets is c.power times the share of the light the element's matrix m lets
// through. Returns that power, 0 when no child was made. A child the limits
// drop is pushed as its power alone. The stack has room for the children
// (kMostChildren), so that at.ray may lie on it.
template <class... Form>
[[gnu::always_inline]] inline double spawnRay(TraceContext& ctx, const RayAtSurface& at,
                                              const ChildRay& c, const Form&... m) {
    if (!(c.power > 0)) return 0;
    const Ray& parent = at.ray;
    const ElementFrame& frame = at.frame;
    RayStack& stack = *ctx.stack;
    Ray& child = stack.next();
    // Plain light passes whole (d = 1); the child's signs are found once
    // it is known to be traced.
    const bool plain = keepsPlain(m...) && parent.plainJones;
    double d = 1;
    if (!plain) {
        d = childJones(parent, child.jones, m...);
        if (!(d > 1e-14)) return 0;
    }
    const double power = c.power * d;
    const int32_t interactions = parent.interactions + 1;
    stack.push();
    if (interactions > at.maxInteractions || power < at.dropBelow) {
        child.power = power;
        child.state = RayState::Dropped;
        return power;
    }
    child.x = at.x;
    child.y = at.y;
    double wx = c.du * frame.ax + c.dv * frame.px;
    double wy = c.du * frame.ay + c.dv * frame.py;
    normalizeOrUnitX(wx, wy);
    child.dx = wx;
    child.dy = wy;
    child.power = power;
    child.opticalPath = at.opticalPath + c.extraPath;
    child.mediumIndex = c.mediumIndex > 0 ? c.mediumIndex : parent.mediumIndex;
    child.rayHash = hashStep(parent.rayHash, frame.id, c.orderTag);
    child.pathHash = hashStep(parent.pathHash, frame.id, c.orderTag);
    child.interactions = interactions;
    child.skipId = c.skipId;
    child.plainJones = plain;
    child.state = RayState::Live;
    if (plain) {
        child.plainSigns = plainChildSigns(parent.plainSigns, m...);
    } else if (d != 1.0) {
        // j * (1 / sqrt(1)) is j to the bit.
        child.jones = child.jones * (1.0 / std::sqrt(d));
    }
    inheritLaunch(child, parent);
    return power;
}
