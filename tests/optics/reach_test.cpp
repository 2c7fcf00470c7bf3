// The reach test that lets the hit search skip far surfaces must never skip
// a surface the ray actually meets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "bench_fixture.h"
#include "model/normalize.h"
#include "optics/ray.h"
#include "optics/surface_hits.h"

using namespace fixture;

namespace {

// Deterministic uniform numbers in [lo, hi).
struct Lcg {
    uint64_t s = 0x243F6A8885A308D3ull;
    double next(double lo, double hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
    }
};

// Nearest distance at which the ray meets any surface of the frame, by the
// same tests as the tracer's hit search; +inf when it meets none.
double firstHit(const ElementFrame& f, const Ray& r) {
    const LocalRay local = toLocal(f, r);
    const double us = local.u, vs = local.v, du = local.du, dv = local.dv;
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](double c, double k, double vertex, double inner) {
        if (const auto hit = intersectConic(c, k, vertex, inner, f.h, local)) best = std::min(best, hit->t);
    };
    if (f.type == Mirror) {
        consider(f.c, f.k, 0, 0);
    } else if (f.type == Lens) {
        consider(f.c1, 0, f.frontVertex, 0);
        consider(f.c2, 0, f.rearVertex, 0);
        for (const double ve : {-f.h, f.h}) {
            const double t = (ve - vs) / dv;
            const double uh = us + t * du;
            if (t > 1e-7 && f.frontEdge <= uh && uh <= f.rearEdge) best = std::min(best, t);
        }
    } else {
        consider(0, 0, 0, f.innerHalf);
    }
    return best;
}

}  // namespace

TEST(Reach, NeverSkipsASurfaceTheRayMeets) {
    std::vector<Element> shapes;
    for (const int mShape : {0, 1, 2, 3, 4}) {
        for (const bool concave : {true, false}) {
            Element m = element(Mirror, 0, 0, 0, 50);
            m.mShape = mShape;
            m.concave = concave;
            m.roc = 30;
            m.conic = mShape == 4 ? 0.8 : -3;  // an oblate ellipse, a hyperbola
            shapes.push_back(m);
        }
    }
    for (const int lShape : {0, 1, 2, 3, 4}) {
        Element l = element(Lens, 0, 0, 0, 40);
        l.lShape = lShape;
        l.r1 = 21;
        l.r2 = 35;
        l.thickness = 12;
        shapes.push_back(l);
    }
    Element ap = element(Aperture, 0, 0, 0, 30);
    ap.opening = 10;
    shapes.push_back(ap);
    shapes.push_back(element(Grating, 0, 0, 0, 30));

    Lcg rng;
    int hits = 0;
    for (Element e : shapes) {
        e.x = 300;
        e.y = 200;
        e.angle = rng.next(-180, 180);
        normalizeElement(e);
        const ElementFrame f = buildFrame(e);
        ASSERT_GE(f.reach, 0) << e.type;
        for (int i = 0; i < 20000; ++i) {
            Ray r;
            // Start near the element (inside its reach too), aim anywhere,
            // with a fifth of the rays aimed at points on or near the rim.
            r.x = 300 + rng.next(-80, 80);
            r.y = 200 + rng.next(-80, 80);
            double tx = 300 + rng.next(-40, 40), ty = 200 + rng.next(-40, 40);
            if (i % 5 == 0) {
                const double side = i % 10 == 0 ? 1 : -1;
                tx = f.cx + side * f.h * f.px + rng.next(-1, 1) * 1e-6;
                ty = f.cy + side * f.h * f.py + rng.next(-1, 1) * 1e-6;
            }
            const double len = std::hypot(tx - r.x, ty - r.y);
            if (len == 0) continue;
            r.dx = (tx - r.x) / len;
            r.dy = (ty - r.y) / len;
            const double t = firstHit(f, r);
            if (!std::isfinite(t)) continue;
            ++hits;
            ASSERT_TRUE(withinReach(f, r, std::numeric_limits<double>::infinity()))
                << "type " << e.type << " ray " << i;
            // A surface met at t cannot be skipped for any best distance above t.
            ASSERT_TRUE(withinReach(f, r, std::nextafter(t, 1e300)));
        }
    }
    EXPECT_GT(hits, 50000);  // the sampling really exercises the surfaces
}
