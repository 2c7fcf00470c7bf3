// Element interactions: jonesRotated, growSegments and notePlainJones (the
// rules themselves are inline, in optics/interaction_rules.h).
#include "optics/interactions.h"

#include <algorithm>
#include <cmath>

#include "model/units.h"

Jones jonesRotated(double alphaDeg, Complex d, Complex e) {
    const double a = alphaDeg * kDegToRad;
    const double c = std::cos(a), s = std::sin(a);
    Jones m;
    m.m00 = d * (c * c) + e * (s * s);
    m.m11 = d * (s * s) + e * (c * c);
    m.m01 = (d - e) * (c * s);
    m.m10 = m.m01;
    return m;
}

void growSegments(TraceContext& ctx) {
    std::vector<RaySegment>& segs = *ctx.segments;
    segs.reserve(std::max(segs.size() + 1, std::min(ctx.segmentLimit, 2 * segs.capacity())));
}

// The share of a sign-diagonal matrix, row by row, is cxx + 0 + (+-0) and
// 0 + cyy + (+-0): their sum is cxx + cyy to the bit whenever it counts.
void notePlainJones(Ray& r) {
    const Coherency& c = r.coherency;
    if (!std::isfinite(c.cxx) || !std::isfinite(c.cyy) || !std::isfinite(c.cxy.real()) ||
        !std::isfinite(c.cxy.imag()) || c.cxx + c.cyy != 1.0)
        return;
    if (isSignDiagonal(r.jones)) {
        r.plainJones = true;
        r.plainSigns = jonesSigns(r.jones);
    }
}
