// Polarization algebra in the fixed bench basis: component 0 lies in the
// plane of the bench, component 1 is perpendicular to it. Jones matrices act
// on column vectors; a coherency matrix is Hermitian with trace 1.
#pragma once

#include <complex>

using Complex = std::complex<double>;

struct Jones {
    Complex m00{1, 0};
    Complex m01{0, 0};
    Complex m10{0, 0};
    Complex m11{1, 0};
};

struct Coherency {
    double cxx = 0.5;
    double cyy = 0.5;
    Complex cxy{0, 0};  // cyx = conj(cxy)
};

inline Jones operator*(const Jones& a, const Jones& b) {
    return {a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11,
            a.m10 * b.m00 + a.m11 * b.m10, a.m10 * b.m01 + a.m11 * b.m11};
}

inline Jones operator*(const Jones& a, double s) {
    return {a.m00 * s, a.m01 * s, a.m10 * s, a.m11 * s};
}

// Element with complex amplitude d along an axis at alpha degrees (from the
// bench plane towards vertical) and e across it.
Jones jonesRotated(double alphaDeg, Complex d, Complex e);

// trace(A * C * B^H).
inline Complex traceProduct(const Jones& a, const Coherency& c, const Jones& b) {
    const Complex cyx = std::conj(c.cxy);
    const Complex ac00 = a.m00 * c.cxx + a.m01 * cyx;
    const Complex ac01 = a.m00 * c.cxy + a.m01 * c.cyy;
    const Complex ac10 = a.m10 * c.cxx + a.m11 * cyx;
    const Complex ac11 = a.m10 * c.cxy + a.m11 * c.cyy;
    return ac00 * std::conj(b.m00) + ac01 * std::conj(b.m01) + ac10 * std::conj(b.m10) +
           ac11 * std::conj(b.m11);
}
