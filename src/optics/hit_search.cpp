// The nearest-hit search: the linear scan and the bounding-volume hierarchy.
//
// A hierarchy rather than a uniform grid: element sizes on one bench range
// from a 0.1 mm aperture to a 500 mm mirror and their places cluster, so
// fixed cells would be either far too many or each hold a crowd; boxes that
// follow the elements adapt to both. The index only skips frames that the
// ray provably cannot meet before the best hit so far; the hit itself is
// computed by the same functions as in the scan, and of equal distances the
// frame earlier in the bench wins, so both find the same hit bit for bit.
//
// In this file: frameHit; nearestHitLinear; the index build (the box of
// each frame, surface-area splits); the search (both boxes of a node at
// once, nearest first).
#include "optics/hit_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/normalize.h"
#include "optics/geometry.h"
#include "optics/lanes.h"
#include "optics/surface_hits.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
// Deeper than any tree of the splits below over a bench's elements.
constexpr int kStackDepth = 128;
constexpr int kBins = 16;
// Frames a leaf holds (whole groups, at most 64: one bit each in the scan).
// A vector pass over a few dozen frames costs less than walking boxes down
// to each; 40 keeps a ring of thirty boxed in by four mirrors in one leaf.
constexpr int32_t kGroup = kBoxLanes;
constexpr int32_t kLeafSize = 40;
static_assert(kLeafSize % kGroup == 0 && kLeafSize <= 64);

// frameHit, inlined into both searches.
[[gnu::always_inline]] inline std::optional<SurfaceHit> hitOf(const ElementFrame& f, const Ray& r,
                                                              LensCache& lenses) {
    const LocalRay local = toLocal(f, r);
    switch (f.type) {
        case Mirror:
            return hitMirror(f, local);
        case Lens:
            if (!f.idealLens) return hitRealLens(f, local);
            if (std::abs(local.du) < 1e-12) return std::nullopt;
            return hitIdealLens(f, frameLensData(lenses, f, r.wavelength), local);
        case Source:
            return std::nullopt;
        default:
            return hitPlane(f, local);
    }
}

struct Box {
    double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
};

void include(Box& b, const Box& o) {
    b.x0 = std::min(b.x0, o.x0);
    b.y0 = std::min(b.y0, o.y0);
    b.x1 = std::max(b.x1, o.x1);
    b.y1 = std::max(b.y1, o.y1);
}

double halfPerimeter(const Box& b) { return (b.x1 - b.x0) + (b.y1 - b.y0); }

// Where along the axis a frame's surfaces can lie, in its own frame: every
// hit has |v| <= h and u within the returned range. The vertex sheet of a
// conic runs from its vertex to conicSag at h (which also bounds it where h
// is beyond the conic's own extent); the planes of an ideal lens lie where
// lensData puts them at the ray's wavelength, so over a known set of
// wavelengths they are bounded by the same figures the trace computes.
// False when there is no finite bound.
bool axialRange(const ElementFrame& f, const std::vector<double>& wavelengths, double& u0,
                double& u1) {
    u0 = u1 = 0;
    if (f.type == Mirror) {
        const double s = conicSag(f.c, f.k, f.h);
        u0 = std::min(0.0, s);
        u1 = std::max(0.0, s);
    } else if (f.idealLens) {
        if (wavelengths.empty()) return false;
        u0 = kInf;
        u1 = -kInf;
        for (const double wavelength : wavelengths) {
            const LensData lens = lensData(*f.element, wavelength);
            u0 = std::min({u0, lens.nodalFront, lens.nodalRear});
            u1 = std::max({u1, lens.nodalFront, lens.nodalRear});
        }
    } else if (f.type == Lens) {
        const double s1 = conicSag(f.c1, 0, f.h), s2 = conicSag(f.c2, 0, f.h);
        u0 = std::min(f.frontVertex + std::min(0.0, s1), f.rearVertex + std::min(0.0, s2));
        u1 = std::max(f.frontVertex + std::max(0.0, s1), f.rearVertex + std::max(0.0, s2));
    }
    return std::isfinite(u0) && std::isfinite(u1) && std::isfinite(f.h);
}

// The world box of the rectangle u0..u1 by -h..h of the frame, widened.
Box frameBox(const ElementFrame& f, double u0, double u1, double slack) {
    Box b;
    for (const double u : {u0, u1}) {
        for (const double v : {-f.h, f.h}) {
            const double x = f.cx + u * f.ax + v * f.px;
            const double y = f.cy + u * f.ay + v * f.py;
            include(b, {x, y, x, y});
        }
    }
    b.x0 -= slack;
    b.y0 -= slack;
    b.x1 += slack;
    b.y1 += slack;
    return b;
}

FloatBox floatBox(const Box& b, double slack) { return ::floatBox(b.x0, b.x1, b.y0, b.y1, slack); }

struct Builder {
    FrameIndex& index;
    const std::vector<ElementFrame>& frames;
    std::vector<int32_t> order;            // frame slots, split in place
    std::vector<Box> boxes;                // by slot
    std::vector<double> centreX, centreY;  // by slot: centre of the box
    double floatSlack = 0;                 // of the float boxes the search tests

    double centre(int32_t slot, bool alongX) const {
        return alongX ? centreX[static_cast<size_t>(slot)] : centreY[static_cast<size_t>(slot)];
    }

    // Splits [begin, end) where the children's summed half perimeters,
    // weighted by their counts, are least, trying kBins planes along each
    // axis; at the middle when the centres coincide.
    int32_t split(int32_t begin, int32_t end) {
        Box spread;
        for (int32_t i = begin; i < end; ++i) {
            const int32_t s = order[static_cast<size_t>(i)];
            include(spread, {centreX[static_cast<size_t>(s)], centreY[static_cast<size_t>(s)],
                             centreX[static_cast<size_t>(s)], centreY[static_cast<size_t>(s)]});
        }
        double bestCost = kInf;
        bool bestAlongX = true;
        int bestBin = 0;
        const auto binOf = [&](int32_t s, bool alongX) {
            const double lo = alongX ? spread.x0 : spread.y0;
            const double width = (alongX ? spread.x1 : spread.y1) - lo;
            return std::min(kBins - 1, static_cast<int>((centre(s, alongX) - lo) / width * kBins));
        };
        for (const bool alongX : {true, false}) {
            const double width = alongX ? spread.x1 - spread.x0 : spread.y1 - spread.y0;
            if (!(width > 0)) continue;
            Box binBox[kBins];
            int32_t binCount[kBins] = {};
            for (int32_t i = begin; i < end; ++i) {
                const int32_t s = order[static_cast<size_t>(i)];
                const int bin = binOf(s, alongX);
                include(binBox[bin], boxes[static_cast<size_t>(s)]);
                binCount[bin]++;
            }
            // The cost of every plane between bins, from both sides.
            double leftCost[kBins];
            Box acc;
            int32_t n = 0;
            for (int b = 0; b < kBins - 1; ++b) {
                include(acc, binBox[b]);
                n += binCount[b];
                leftCost[b] = n > 0 ? n * halfPerimeter(acc) : 0;
            }
            acc = Box{};
            n = 0;
            for (int b = kBins - 1; b > 0; --b) {
                include(acc, binBox[b]);
                n += binCount[b];
                const double cost = leftCost[b - 1] + (n > 0 ? n * halfPerimeter(acc) : 0);
                if (cost < bestCost && n > 0 && n < end - begin) {
                    bestCost = cost;
                    bestAlongX = alongX;
                    bestBin = b;
                }
            }
        }
        int32_t* items = order.data();
        if (bestCost < kInf) {
            const auto left = std::stable_partition(items + begin, items + end, [&](int32_t s) {
                return binOf(s, bestAlongX) < bestBin;
            });
            const int32_t mid = static_cast<int32_t>(left - items);
            if (mid > begin && mid < end) return mid;
        }
        return begin + (end - begin) / 2;
    }

    // Lays the frames [begin, end) out as a leaf; returns its child code.
    int32_t leaf(int32_t begin, int32_t end) {
        FrameIndex::Leaf l;
        l.first = static_cast<int32_t>(index.groups.size());
        for (int32_t i = begin; i < end; i += kGroup) {
            BoxGroup& group = index.groups.emplace_back();
            for (int32_t lane = 0; lane < kGroup; ++lane) {
                const bool real = i + lane < end;
                const int32_t slot = real ? order[static_cast<size_t>(i + lane)] : -1;
                setLane(group, lane,
                        real ? floatBox(boxes[static_cast<size_t>(slot)], floatSlack)
                             : FloatBox{kNaNf, kNaNf, kNaNf, kNaNf});
                index.slot.push_back(slot);
            }
        }
        l.count = static_cast<int32_t>(index.groups.size()) - l.first;
        index.leaves.push_back(l);
        return ~static_cast<int32_t>(index.leaves.size() - 1);
    }

    // Builds the subtree of [begin, end) (more than a leaf holds) into node.
    void build(size_t node, int32_t begin, int32_t end) {
        const int32_t mid = split(begin, end);
        const int32_t range[3] = {begin, mid, end};
        for (int i = 0; i < 2; ++i) {
            Box b;
            for (int32_t j = range[i]; j < range[i + 1]; ++j)
                include(b, boxes[static_cast<size_t>(order[static_cast<size_t>(j)])]);
            int32_t child = 0;
            if (range[i + 1] - range[i] <= kLeafSize) {
                child = leaf(range[i], range[i + 1]);
            } else {
                child = static_cast<int32_t>(index.nodes.size());
                index.nodes.emplace_back();
                build(static_cast<size_t>(child), range[i], range[i + 1]);
            }
            FrameIndex::Node& n = index.nodes[node];
            const FloatBox f = floatBox(b, floatSlack);
            n.bounds[0][i] = f.x0;
            n.bounds[1][i] = f.x1;
            n.bounds[2][i] = f.y0;
            n.bounds[3][i] = f.y1;
            n.child[i] = child;
        }
        FrameIndex::Node& n = index.nodes[node];
        for (int lane = 2; lane < 4; ++lane)
            n.bounds[0][lane] = n.bounds[1][lane] = n.bounds[2][lane] = n.bounds[3][lane] = kNaNf;
    }
};

// The search of one ray through the index. Frames come in any order here:
// a hit at the best distance still wins when its frame is the earlier one
// in the bench. Hits keep their normal as the surface tests leave it until
// the search has its winner.
struct IndexSearch {
    const Ray& r;
    const std::vector<ElementFrame>& frames;
    const FrameIndex& index;
    LensCache& lenses;
    NearestHit best;
    float bestAbove = kInfF;  // the best distance rounded up, for the box tests
    int32_t bestSlot = std::numeric_limits<int32_t>::max();
    // Kept apart from the search's own figures, which then stay in
    // registers: the leaves' pass takes the slabs by address.
    const RaySlabs& slabs;

    IndexSearch(const Ray& ray, const std::vector<ElementFrame>& f, const FrameIndex& x,
                LensCache& l, const RaySlabs& s)
        : r(ray), frames(f), index(x), lenses(l), slabs(s) {
        best.hit.t = kInf;
    }

    // The ray as the node tests see it: splatted, and the bound of each
    // axis it meets first (indices into bounds), so that each step down the
    // tree, which waits on the one before, takes as few operations as
    // can be.
    struct NodeSlabs {
        Lanes ox, oy, ix, iy;
        int nearX, farX, nearY, farY;
    };
    NodeSlabs nodeSlabs() const {
        NodeSlabs n{splat(slabs.ox), splat(slabs.oy), splat(slabs.ix), splat(slabs.iy), 0, 1, 2, 3};
        // Moving down an axis, the upper bound comes first.
        n.nearX = std::signbit(slabs.ix);
        n.farX = n.nearX ^ 1;
        n.nearY = 2 + std::signbit(slabs.iy);
        n.farY = n.nearY ^ 1;
        return n;
    }

    // Bit i set where the ray enters the box of child i of the node at or
    // before the best distance; `entry` gets where it enters each.
    uint32_t enters(const FrameIndex::Node& n, const NodeSlabs& s, Lanes& entry) const {
        const Lanes nx = (loadLanes(n.bounds[s.nearX]) - s.ox) * s.ix;
        const Lanes fx = (loadLanes(n.bounds[s.farX]) - s.ox) * s.ix;
        const Lanes ny = (loadLanes(n.bounds[s.nearY]) - s.oy) * s.iy;
        const Lanes fy = (loadLanes(n.bounds[s.farY]) - s.oy) * s.iy;
        const Lanes lo = greater(nx, ny), hi = lesser(fx, fy);
        entry = lo;
        // Entered where the slabs overlap somewhere ahead of the start.
        return laneBits(greater(lo, splat(0)) <= hi) & laneBits(lo <= splat(bestAbove));
    }

    void test(const ElementFrame& f) {
        if (f.id == r.skipId) return;
        const std::optional<SurfaceHit> hit = hitOf(f, r, lenses);
        if (hit && (hit->t < best.hit.t || (hit->t == best.hit.t && f.slot < bestSlot))) {
            best.hit = *hit;
            best.frame = &f;
            bestSlot = f.slot;
            bestAbove = floatAtOrAbove(hit->t);
        }
    }

    // Tries the frames of a leaf whose boxes the ray enters, nearest entry
    // first, until the entry is beyond the best hit.
    void scan(const FrameIndex::Leaf& leaf) {
        float entry[kLeafSize];
        uint64_t entered =
            index.pass(index.groups.data() + leaf.first, leaf.count, slabs, bestAbove, entry);
        const int32_t* slots = index.slot.data() + kGroup * leaf.first;
        while (entered != 0) {
            int k = std::countr_zero(entered);
            for (uint64_t rest = entered & (entered - 1); rest != 0; rest &= rest - 1) {
                const int j = std::countr_zero(rest);
                if (entry[j] < entry[k]) k = j;
            }
            if (!(entry[k] <= best.hit.t)) return;
            entered &= ~(uint64_t{1} << k);
            test(frames[static_cast<size_t>(slots[k])]);
        }
    }

    // The winner, with its unit normal.
    NearestHit result() {
        if (best.frame) finishHit(best.hit);
        return best;
    }
};

}  // namespace

std::optional<SurfaceHit> frameHit(const ElementFrame& f, const Ray& r, LensCache& lenses) {
    std::optional<SurfaceHit> hit = hitOf(f, r, lenses);
    if (hit) finishHit(*hit);
    return hit;
}

NearestHit nearestHitLinear(const Ray& r, const std::vector<ElementFrame>& frames,
                            LensCache& lenses) {
    NearestHit best;
    best.hit.t = kInf;
    for (const ElementFrame& f : frames) {
        if (f.id == r.skipId) continue;
        if (!withinReach(f, r, best.hit.t)) continue;
        const std::optional<SurfaceHit> hit = hitOf(f, r, lenses);
        if (hit && hit->t < best.hit.t) {
            best.hit = *hit;
            best.frame = &f;
        }
    }
    if (best.frame) finishHit(best.hit);
    return best;
}

FrameIndex buildFrameIndex(const std::vector<ElementFrame>& frames,
                           const std::vector<double>& wavelengths, double extent) {
    FrameIndex index;
    index.pass = boxPass(wideBoxPass());
    Builder builder{index,
                    frames,
                    {},
                    std::vector<Box>(frames.size()),
                    std::vector<double>(frames.size()),
                    std::vector<double>(frames.size())};
    // Beyond this scale rounding outgrows any margin worth having: every
    // frame is then tried on every search, as in the scan.
    constexpr double kFar = 1e12;
    double scale = std::isfinite(extent) ? std::abs(extent) : kFar;
    std::vector<double> u0s(frames.size()), u1s(frames.size());
    for (const ElementFrame& f : frames) {
        double u0 = 0, u1 = 0;
        const bool bounded = axialRange(f, wavelengths, u0, u1);
        const double size = std::abs(f.cx) + std::abs(f.cy) + std::abs(u0) + std::abs(u1) + f.h;
        if (!bounded || !(size < kFar) || !(scale < kFar)) {
            index.unbounded.push_back(f.slot);
            continue;
        }
        const size_t s = static_cast<size_t>(f.slot);
        u0s[s] = u0;
        u1s[s] = u1;
        builder.order.push_back(f.slot);
        scale = std::max(scale, size);
    }
    if (builder.order.empty()) return index;
    // Boxes are widened beyond the surfaces so that the rounding of the hit
    // never puts it outside; near-tangent rays put a hit farthest off, by
    // about 1e-8 of its distance. The float boxes the search tests have
    // their own margin on top, for the rounding of the float box test.
    const double slack = 1e-6 + 1e-7 * scale;
    builder.floatSlack = floatBoxSlack(scale + slack);
    for (const int32_t slot : builder.order) {
        const size_t s = static_cast<size_t>(slot);
        const Box b = frameBox(frames[s], u0s[s], u1s[s], slack);
        builder.boxes[s] = b;
        builder.centreX[s] = (b.x0 + b.x1) / 2;
        builder.centreY[s] = (b.y0 + b.y1) / 2;
    }
    const int32_t count = static_cast<int32_t>(builder.order.size());
    if (count <= kLeafSize) {
        builder.leaf(0, count);
        return index;
    }
    index.nodes.emplace_back();
    builder.build(0, 0, count);
    return index;
}

NearestHit nearestHitIndexed(const Ray& r, const std::vector<ElementFrame>& frames,
                             const FrameIndex& index, LensCache& lenses) {
    const RaySlabs slabs = raySlabs(r.x, r.y, r.dx, r.dy);
    IndexSearch s(r, frames, index, lenses, slabs);
    for (const int32_t slot : index.unbounded) {
        const ElementFrame& f = frames[static_cast<size_t>(slot)];
        if (f.reach < 0 || reachable(f.cx, f.cy, f.reach, r, s.best.hit.t, true)) s.test(f);
    }
    if (index.leaves.empty()) return s.result();
    if (index.nodes.empty()) {
        s.scan(index.leaves[0]);
        return s.result();
    }

    // Nearest child first; the farther one waits on the stack with its
    // entry, and is dropped when the best hit is nearer by its turn.
    const IndexSearch::NodeSlabs nodeSlabs = s.nodeSlabs();
    int32_t pendingChild[kStackDepth];
    float pendingEntry[kStackDepth];
    int depth = 0;
    int32_t child = 0;
    for (;;) {
        if (child >= 0) {
            const FrameIndex::Node& n = index.nodes[static_cast<size_t>(child)];
            Lanes lo;
            const uint32_t in = s.enters(n, nodeSlabs, lo);
            if (in == 3) {
                const int nearer = lo[1] < lo[0];
                pendingChild[depth] = n.child[1 - nearer];
                pendingEntry[depth++] = lo[1 - nearer];
                child = n.child[nearer];
                continue;
            }
            if (in != 0) {
                child = n.child[in >> 1];
                continue;
            }
        } else {
            s.scan(index.leaves[static_cast<size_t>(~child)]);
        }
        for (;;) {
            if (depth == 0) return s.result();
            --depth;
            if (pendingEntry[depth] <= s.best.hit.t) break;
        }
        child = pendingChild[depth];
    }
}
