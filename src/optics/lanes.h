// Two lanes of doubles, the vector registers every x86-64 processor has
// (other targets get the same from their own or from plain code), for the
// box tests of the hit search.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef double Lanes __attribute__((vector_size(16)));
typedef int64_t LaneMask __attribute__((vector_size(16)));

inline Lanes loadLanes(const double* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Lanes splat(double x) { return Lanes{x, x}; }

// The lesser of two lanes, taking b where a < b is false (a not a number).
inline Lanes lesser(Lanes a, Lanes b) { return a < b ? a : b; }
inline Lanes greater(Lanes a, Lanes b) { return a > b ? a : b; }

// Bit i set where lane i of the mask is set. Masks are combined as bits:
// the compiler makes poor code of & on masks.
inline uint32_t laneBits(LaneMask m) {
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_pd(reinterpret_cast<__m128d>(m)));
#else
    return static_cast<uint32_t>((m[0] & 1) | (m[1] & 2));
#endif
}
