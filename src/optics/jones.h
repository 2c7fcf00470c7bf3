// Polarization algebra in the fixed bench basis: component 0 lies in the
// plane of the bench, component 1 is perpendicular to it. Jones matrices act
// on column vectors; a coherency matrix is Hermitian with trace 1.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>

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

// diag(d0, d1) * a, row by row: the full product but for the signs of
// zeros. Most elements act diagonally (mirrors, splitters), and the tracer
// takes this product for all of them.
inline Jones diagonalTimes(Complex d0, Complex d1, const Jones& a) {
    return {cmul(d0, a.m00), cmul(d0, a.m01), cmul(d1, a.m10), cmul(d1, a.m11)};
}

// A matrix diag(+-1, +-1) whose other numbers are zeros of either sign is
// known by the sign bits of its eight numbers: bit 2k holds the real and
// bit 2k + 1 the imaginary part of entry k (m00, m01, m10, m11). Light that
// meets only mirrors and plain splitters keeps such a matrix, so the tracer
// carries these bits instead of the numbers.
inline bool isSignDiagonal(const Jones& j) {
    const auto unit = [](Complex z) {
        return (z.real() == 1.0 || z.real() == -1.0) && z.imag() == 0.0;
    };
    const auto zero = [](Complex z) { return z.real() == 0.0 && z.imag() == 0.0; };
    return unit(j.m00) && zero(j.m01) && zero(j.m10) && unit(j.m11);
}

inline uint8_t jonesSigns(const Jones& j) {
    const Complex e[4] = {j.m00, j.m01, j.m10, j.m11};
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k) {
        bits |= (std::signbit(e[k].real()) ? 1u : 0u) << (2 * k);
        bits |= (std::signbit(e[k].imag()) ? 1u : 0u) << (2 * k + 1);
    }
    return static_cast<uint8_t>(bits);
}

inline Jones signedJones(uint8_t signs) {
    const auto part = [signs](int bit, double magnitude) {
        return std::copysign(magnitude, (signs >> bit) & 1u ? -1.0 : 1.0);
    };
    return {{part(0, 1), part(1, 0)},
            {part(2, 0), part(3, 0)},
            {part(4, 0), part(5, 0)},
            {part(6, 1), part(7, 0)}};
}

// The signs of diagonalTimes(Complex(s0, 0), Complex(s1, 0), j), s0 and s1
// = +-1, for j known by `signs`. Each entry b becomes
// (s b.re - 0 b.im, s b.im + 0 b.re): the real part is s b.re on the
// diagonal and off it a difference of zeros, negative only for
// -0 - (+0); the imaginary part a sum of zeros, negative only when both are.
// flip: 0x0F when s0 is negative, plus 0xF0 when s1 is.
constexpr uint8_t signDiagonalBits(unsigned flip, unsigned signs) {
    constexpr unsigned kReal = 0x55, kImag = 0xAA, kOffReal = 0x14;
    const unsigned x = signs ^ flip;
    const unsigned re = x & kReal & ~((signs >> 1) & kOffReal);
    const unsigned im = x & (signs << 1) & kImag;
    return static_cast<uint8_t>(re | im);
}

// Looked up: a step of plain light is then two loads.
struct SignDiagonalTable {
    uint8_t bits[4][256] = {};
    constexpr SignDiagonalTable() {
        for (unsigned n = 0; n < 4; ++n)
            for (unsigned b = 0; b < 256; ++b)
                bits[n][b] = signDiagonalBits((n & 1 ? 0x0Fu : 0u) | (n & 2 ? 0xF0u : 0u), b);
    }
};
inline constexpr SignDiagonalTable kSignDiagonalTable;

inline uint8_t signDiagonalTimes(double s0, double s1, uint8_t signs) {
    const unsigned n = (std::signbit(s0) ? 1u : 0u) | (std::signbit(s1) ? 2u : 0u);
    return kSignDiagonalTable.bits[n][signs];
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
