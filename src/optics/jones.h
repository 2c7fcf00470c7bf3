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

// Complex products written out: std::complex's operator* guards against
// NaN results with a library call on every product, and the tracer
// multiplies Jones matrices for every child ray. For finite values the
// results are the same.
inline Complex cmul(Complex a, Complex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
// a * conj(b)
inline Complex cmulConj(Complex a, Complex b) {
    return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

inline Jones operator*(const Jones& a, const Jones& b) {
    return {cmul(a.m00, b.m00) + cmul(a.m01, b.m10), cmul(a.m00, b.m01) + cmul(a.m01, b.m11),
            cmul(a.m10, b.m00) + cmul(a.m11, b.m10), cmul(a.m10, b.m01) + cmul(a.m11, b.m11)};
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
    const Complex ac00 = a.m00 * c.cxx + cmul(a.m01, cyx);
    const Complex ac01 = cmul(a.m00, c.cxy) + a.m01 * c.cyy;
    const Complex ac10 = a.m10 * c.cxx + cmul(a.m11, cyx);
    const Complex ac11 = cmul(a.m10, c.cxy) + a.m11 * c.cyy;
    return cmulConj(ac00, b.m00) + cmulConj(ac01, b.m01) + cmulConj(ac10, b.m10) +
           cmulConj(ac11, b.m11);
}

// Re trace(J * C * J^H): the share of the light that J lets through. Each
// row r contributes |J_r0|^2 Cxx + |J_r1|^2 Cyy + 2 Re(J_r0 Cxy conj(J_r1)).
inline double transmittedShare(const Jones& j, const Coherency& c) {
    const auto row = [&c](Complex a, Complex b) {
        const Complex acxy = cmul(a, c.cxy);
        const double na = a.real() * a.real() + a.imag() * a.imag();
        const double nb = b.real() * b.real() + b.imag() * b.imag();
        return na * c.cxx + nb * c.cyy +
               2 * (acxy.real() * b.real() + acxy.imag() * b.imag());
    };
    return row(j.m00, j.m01) + row(j.m10, j.m11);
}
