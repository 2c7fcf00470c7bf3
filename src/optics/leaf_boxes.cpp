// The box pass over a leaf, in two widths, and the float boxes it tests.
// Each lane rounds as the same operation on one float, so both widths give
// the same bits; the wide one is compiled for those processors only and
// picked at run time.
//
// Floats rather than doubles: twice the boxes a register, and the pass only
// has to be conservative, which a margin buys. Why the margin is enough
// (u = 2^-24, S = the scale: |coordinate| <= S for every double box bound
// and ray start, and hits lie within 3 S of the start): the pass computes
// t = fl(fl(b - o') * i') with o' = fl(o), i' = fl(1 / fl(d)), i.e.
// t = (b - o' ) (1 + E) / d with |E| <= (1 + u)^4 - 1 < 2.5e-7, which is
// the exact slab distance of a bound moved by at most
// |o - o'| + |b - o'| |E| <= u S + 2.1 S 2.5e-7 < 6e-7 S from b. The float
// bound lies beyond the double one by floatBoxSlack > 1e-6 S + 1e-6, so the
// moved bound still lies beyond it by more than 4e-7 S + 1e-6, which along
// a unit direction puts the float entry at least that much before the
// exact one, also covering underflow. Overflow only happens at distances
// of 1e38 / 1e12, far past any hit; and where fl(d) is so small that i' is
// infinite, the ray drifts less than 1e-26 across the slab within reach,
// so a ray inside the double slab starts strictly inside the float one and
// the slab is all of the ray, as for d = 0.
#include "optics/leaf_boxes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

double floatBoxSlack(double scale) { return 1e-6 + 1e-6 * scale; }

namespace {

float roundDown(double v) {
    const float f = static_cast<float>(v);
    return f > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

float roundUp(double v) {
    const float f = static_cast<float>(v);
    return f < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

FloatBox floatBox(double x0, double x1, double y0, double y1, double slack) {
    return {roundDown(x0 - slack), roundUp(x1 + slack), roundDown(y0 - slack), roundUp(y1 + slack)};
}

void setLane(BoxGroup& group, int32_t lane, const FloatBox& b) {
    group.bounds[0][lane] = b.x0;
    group.bounds[1][lane] = b.x1;
    group.bounds[2][lane] = b.y0;
    group.bounds[3][lane] = b.y1;
}

namespace {

typedef float Eight __attribute__((vector_size(32)));
typedef int32_t EightMask __attribute__((vector_size(32)));

// The bits of a lane mask, four lanes at a time; a figure in every lane.
struct NarrowBits {
    static void splat(Eight& v, const float& x) { v = Eight{x, x, x, x, x, x, x, x}; }
    static uint32_t of(const EightMask& m) {
#if defined(__SSE__)
        __m128 lo, hi;
        std::memcpy(&lo, &m, sizeof lo);
        std::memcpy(&hi, reinterpret_cast<const char*>(&m) + sizeof lo, sizeof hi);
        return static_cast<uint32_t>(_mm_movemask_ps(lo) | _mm_movemask_ps(hi) << 4);
#else
        uint32_t bits = 0;
        for (int i = 0; i < kBoxLanes; ++i) bits |= static_cast<uint32_t>(m[i] & 1) << i;
        return bits;
#endif
    }
};

// One group's slab test; the ray's figures come splatted.
struct Slabs {
    Eight ox, oy, ix, iy, best;
};

// Bits of the boxes of one group the ray enters; where, into entry.
template <class Bits>
inline uint32_t enteredGroup(const BoxGroup& b, const Slabs& s, float* entry) {
    Eight x0, x1, y0, y1;
    std::memcpy(&x0, b.bounds[0], sizeof x0);
    std::memcpy(&x1, b.bounds[1], sizeof x1);
    std::memcpy(&y0, b.bounds[2], sizeof y0);
    std::memcpy(&y1, b.bounds[3], sizeof y1);
    // Moving down an axis, the upper bound comes first: the lesser distance
    // is where the slab starts. No branch on the direction, whose signs
    // are as good as random from one search to the next.
    const Eight tx0 = (x0 - s.ox) * s.ix, tx1 = (x1 - s.ox) * s.ix;
    const Eight ty0 = (y0 - s.oy) * s.iy, ty1 = (y1 - s.oy) * s.iy;
    const Eight nx = tx0 < tx1 ? tx0 : tx1, fx = tx0 < tx1 ? tx1 : tx0;
    const Eight ny = ty0 < ty1 ? ty0 : ty1, fy = ty0 < ty1 ? ty1 : ty0;
    const Eight lo = nx > ny ? nx : ny, hi = fx < fy ? fx : fy;
    std::memcpy(entry, &lo, sizeof lo);
    // Entered where the slabs overlap somewhere ahead of the start and
    // before the best hit. A lane of no numbers fails both tests.
    const Eight until = hi < s.best ? hi : s.best;
    const Eight zero = {};
    return Bits::of(lo <= until) & Bits::of(zero <= hi);
}

template <class Bits>
inline uint64_t enteredLeaf(const BoxGroup* groups, int32_t count, const RaySlabs& ray, float best,
                            float* entry) {
    Slabs s;
    Bits::splat(s.ox, ray.ox);
    Bits::splat(s.oy, ray.oy);
    Bits::splat(s.ix, ray.ix);
    Bits::splat(s.iy, ray.iy);
    Bits::splat(s.best, best);
    // Every group, in a loop of a fixed length: testing first the boxes of
    // the groups costs fewer instructions but more time, as the groups then
    // wait on that test and on branches no one can predict.
    uint64_t entered = 0;
    for (int32_t g = 0; g < count; ++g)
        entered |= uint64_t{enteredGroup<Bits>(groups[g], s, entry + kBoxLanes * g)}
                   << (kBoxLanes * g);
    return entered;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LUMESTACK_WIDE_BOXES 1

struct WideBits {
    // One load where the generic code takes two steps.
    __attribute__((target("avx"))) static void splat(Eight& v, const float& x) {
        const __m256 b = _mm256_broadcast_ss(&x);
        std::memcpy(&v, &b, sizeof v);
    }
    __attribute__((target("avx"))) static uint32_t of(const EightMask& m) {
        return static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
    }
};

__attribute__((target("avx"), flatten)) uint64_t enteredWide(const BoxGroup* groups,
                                                             int32_t count, const RaySlabs& ray,
                                                             float best, float* entry) {
    return enteredLeaf<WideBits>(groups, count, ray, best, entry);
}
#endif

[[gnu::flatten]] uint64_t enteredNarrow(const BoxGroup* groups, int32_t count,
                                        const RaySlabs& ray, float best, float* entry) {
    return enteredLeaf<NarrowBits>(groups, count, ray, best, entry);
}

}  // namespace

bool wideBoxPass() {
#ifdef LUMESTACK_WIDE_BOXES
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

BoxPass boxPass(bool wide) {
#ifdef LUMESTACK_WIDE_BOXES
    if (wide) return enteredWide;
#else
    (void)wide;
#endif
    return enteredNarrow;
}
