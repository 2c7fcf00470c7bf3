// Four lanes of floats, the vector registers every x86-64 processor has
// (other targets get the same from their own or from plain code), for the
// node tests of the hit search.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t LaneMask __attribute__((vector_size(16)));

inline Lanes loadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Lanes splat(float x) { return Lanes{x, x, x, x}; }

// The lesser of two lanes, taking b where a < b is false (a not a number).
inline Lanes lesser(Lanes a, Lanes b) { return a < b ? a : b; }
inline Lanes greater(Lanes a, Lanes b) { return a > b ? a : b; }

// Bit i set where lane i of the mask is set. Masks are combined as bits:
// the compiler makes poor code of & on masks.
inline uint32_t laneBits(LaneMask m) {
#if defined(__SSE__)
    return static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return static_cast<uint32_t>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
}
