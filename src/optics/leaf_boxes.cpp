// The box pass over a leaf, in two widths. Each lane rounds as the same
// operation on one double, so both widths give the same bits; the wide one
// is compiled for those processors only and picked at run time.
#include "optics/leaf_boxes.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "optics/lanes.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

RaySlabs raySlabs(double x, double y, double dx, double dy) {
    RaySlabs s;
    s.ox = x;
    s.oy = y;
    s.ix = 1 / dx;
    s.iy = 1 / dy;
    // Moving down an axis, the upper bound comes first.
    if (std::signbit(s.ix)) std::swap(s.nearX, s.farX);
    if (std::signbit(s.iy)) std::swap(s.nearY, s.farY);
    return s;
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define LUMESTACK_WIDE_BOXES 1
typedef double Wide __attribute__((vector_size(32)));
typedef int64_t WideMask __attribute__((vector_size(32)));

__attribute__((target("avx"))) inline uint32_t laneBitsWide(WideMask m) {
    return static_cast<uint32_t>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}

__attribute__((target("avx"))) uint64_t enteredWide(const BoxGroup* groups, int32_t count,
                                                     const RaySlabs& ray, double bestT,
                                                     double* entry) {
    const Wide ox = {ray.ox, ray.ox, ray.ox, ray.ox}, oy = {ray.oy, ray.oy, ray.oy, ray.oy};
    const Wide ix = {ray.ix, ray.ix, ray.ix, ray.ix}, iy = {ray.iy, ray.iy, ray.iy, ray.iy};
    const Wide zero = {0, 0, 0, 0}, best = {bestT, bestT, bestT, bestT};
    // Local copies: the stores to entry could otherwise alias them.
    const int nearXAt = ray.nearX, farXAt = ray.farX, nearYAt = ray.nearY, farYAt = ray.farY;
    uint64_t entered = 0;
    for (int32_t g = 0; g < count; ++g) {
        const BoxGroup& b = groups[g];
        Wide nearX, farX, nearY, farY;
        std::memcpy(&nearX, b.bounds[nearXAt], sizeof nearX);
        std::memcpy(&farX, b.bounds[farXAt], sizeof farX);
        std::memcpy(&nearY, b.bounds[nearYAt], sizeof nearY);
        std::memcpy(&farY, b.bounds[farYAt], sizeof farY);
        const Wide nx = (nearX - ox) * ix, fx = (farX - ox) * ix;
        const Wide ny = (nearY - oy) * iy, fy = (farY - oy) * iy;
        const Wide lo = nx > ny ? nx : ny, hi = fx < fy ? fx : fy;
        std::memcpy(entry + 4 * g, &lo, sizeof lo);
        const Wide ahead = lo > zero ? lo : zero;
        const uint32_t bits = laneBitsWide(ahead <= hi) & laneBitsWide(lo <= best);
        entered |= uint64_t{bits} << (4 * g);
    }
    return entered;
}
#endif

uint64_t enteredNarrow(const BoxGroup* groups, int32_t count, const RaySlabs& ray, double bestT,
                       double* entry) {
    const Lanes ox = splat(ray.ox), oy = splat(ray.oy), ix = splat(ray.ix), iy = splat(ray.iy);
    const Lanes best = splat(bestT);
    const int nearXAt = ray.nearX, farXAt = ray.farX, nearYAt = ray.nearY, farYAt = ray.farY;
    uint64_t entered = 0;
    for (int32_t half = 0; half < 2 * count; ++half) {
        const BoxGroup& b = groups[half / 2];
        const int lane = 2 * (half % 2);
        const Lanes nx = (loadLanes(b.bounds[nearXAt] + lane) - ox) * ix;
        const Lanes fx = (loadLanes(b.bounds[farXAt] + lane) - ox) * ix;
        const Lanes ny = (loadLanes(b.bounds[nearYAt] + lane) - oy) * iy;
        const Lanes fy = (loadLanes(b.bounds[farYAt] + lane) - oy) * iy;
        const Lanes lo = greater(nx, ny), hi = lesser(fx, fy);
        std::memcpy(entry + 2 * half, &lo, sizeof lo);
        const uint32_t bits = laneBits(greater(lo, splat(0)) <= hi) & laneBits(lo <= best);
        entered |= uint64_t{bits} << (2 * half);
    }
    return entered;
}

}  // namespace

bool wideBoxPass() {
#ifdef LUMESTACK_WIDE_BOXES
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

uint64_t enteredBoxes(const BoxGroup* groups, int32_t count, const RaySlabs& ray, double bestT,
                      double* entry, bool wide) {
#ifdef LUMESTACK_WIDE_BOXES
    if (wide) return enteredWide(groups, count, ray, bestT, entry);
#else
    (void)wide;
#endif
    return enteredNarrow(groups, count, ray, bestT, entry);
}
