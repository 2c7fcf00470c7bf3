// Detector readout timings: every readout of each built-in example after
// one trace, coherent benches that test the bound on the summation's work
// (many sample points in one set, and many sets), and the painting of many
// wide incoherent footprints and of many broadband bands.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "detectors/coherent.h"
#include "detectors/readout.h"
#include "examples/examples.h"
#include "optics/trace.h"

namespace {

// A detector turned to face light coming from the left.
Element sensor(int32_t id, const char* name, double x, double y, double size, int32_t pixels) {
    Element det;
    det.id = id;
    det.type = Detector;
    det.name = name;
    det.x = x;
    det.y = y;
    det.angle = 180;
    det.size = size;
    det.pixels = pixels;
    return det;
}

struct TracedBench {
    Bench bench;
    TraceResult result;
};

TracedBench traced(Bench bench) {
    TracedBench t;
    t.bench = std::move(bench);
    t.result = trace(t.bench);
    return t;
}

void readAll(benchmark::State& state, const TracedBench& t, bool interference = true) {
    const std::vector<DetectorHit> none;
    int64_t hits = 0;
    for (auto _ : state) {
        for (const Element& e : t.bench.elements) {
            if (e.type != Detector) continue;
            const auto it = t.result.detectorHits.find(e.id);
            const std::vector<DetectorHit>& list =
                it == t.result.detectorHits.end() ? none : it->second;
            DetectorReadout r = computeDetectorReadout(e, list, t.bench, interference);
            benchmark::DoNotOptimize(r.power);
            hits += static_cast<int64_t>(list.size());
        }
    }
    state.counters["hits"] =
        benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

void readoutExample(benchmark::State& state) {
    const TracedBench t = traced(buildExample(static_cast<int>(state.range(0))));
    readAll(state, t);
}

// Lloyd's mirror: a coherent point source fanning 120 degrees over a flat
// mirror onto a 200 mm, 4096-pixel sensor 150 mm away. The direct and
// reflected fans overlap across the sensor, and their path slopes span more
// than 0.8, so every pixel gets the capped 2000000 div 4096 sample points.
Bench coherentWorst() {
    Bench b;
    b.boardWidth = 16;
    b.boardDepth = 12;
    Element source;
    source.id = 1;
    source.type = Source;
    source.name = "Point";
    source.x = 50;
    source.y = 150;
    source.srcKind = 0;
    source.spreadDeg = 120;
    source.rays = 2001;
    source.wavelength = 632.8;
    source.coherent = true;
    source.polKind = 1;
    Element mirror;
    mirror.id = 2;
    mirror.type = Mirror;
    mirror.name = "Mirror";
    mirror.x = 100;
    mirror.y = 140;
    mirror.angle = 90;
    mirror.size = 120;
    mirror.reflectivity = 1;
    const Element det = sensor(3, "Sensor", 200, 250, 200, 4096);
    b.elements = {source, mirror, det};
    b.nextId = 4;
    return b;
}

void readoutCoherentWorst(benchmark::State& state) {
    const TracedBench t = traced(coherentWorst());
    // Report the planned field evaluations, so the bench shows what it costs.
    const Element& det = t.bench.elements[2];
    const int32_t N = detectorPixelCount(det);
    int32_t beams = 0;
    const auto sets = buildBeamSets(t.result.detectorHits.at(det.id), t.bench, det.size / N, beams);
    const CoherentWork work = planCoherentWork(sets, N, det.size / N, det.size);
    state.counters["beams"] = beams;
    state.counters["planned"] = work.planned;
    state.counters["spent"] = work.spent;
    readAll(state, t);
}

// A hundred coherent point sources of 40 spectral lines each in front of a
// wide 8-pixel sensor: 4000 beam sets, each pixel met by hundreds of spans.
Bench coherentManySources() {
    Bench b;
    b.boardWidth = 16;
    b.boardDepth = 12;
    for (int i = 0; i < 100; ++i) {
        Element s;
        s.id = i + 1;
        s.type = Source;
        s.name = "Point";
        s.x = 50;
        s.y = 50 + 2 * i;
        s.srcKind = SourcePoint;
        s.specKind = SpectrumLines;
        s.spreadDeg = 20;
        s.rays = 21;
        s.coherent = true;
        s.polKind = PolLinear;
        for (int k = 0; k < 40; ++k) s.lines.push_back(450 + 5 * k);
        b.elements.push_back(s);
    }
    const Element det = sensor(101, "Wide sensor", 250, 150, 250, 8);
    b.elements.push_back(det);
    b.nextId = 102;
    return b;
}

void readoutCoherentManySources(benchmark::State& state) {
    const TracedBench t = traced(coherentManySources());
    readAll(state, t);
}

// The most a layout can ask of one detector: 4999 coherent point sources of
// 40 lines and 2 rays each, fanned across a 4096-pixel sensor, so that
// 200 000 beam sets each cover most of it (400 000 hits, the trace's limit).
Bench coherentManySets() {
    Bench b = coherentManySources();
    Element det = b.elements.back();
    b.elements.clear();
    b.boardWidth = 40;
    b.boardDepth = 40;
    Element s;
    s.type = Source;
    s.name = "Point";
    s.srcKind = SourcePoint;
    s.specKind = SpectrumLines;
    s.spreadDeg = 70;
    s.rays = 2;
    s.coherent = true;
    s.polKind = PolLinear;
    for (int k = 0; k < 40; ++k) s.lines.push_back(450 + 5 * k);
    for (int i = 0; i < 4999; ++i) {
        s.id = i + 1;
        s.x = 50 + (i % 50) * 0.5;
        s.y = 300 + (i / 50) * 0.5;
        b.elements.push_back(s);
    }
    det.id = 5000;
    det.x = 200;
    det.y = 325;
    det.pixels = 4096;
    b.elements.push_back(det);
    b.nextId = 5001;
    return b;
}

void readoutCoherentManySets(benchmark::State& state) {
    const TracedBench t = traced(coherentManySets());
    readAll(state, t);
}

// The same layout with interference off: every hit is painted over its
// footprint, and the two rays of each source and line reach half-way to each
// other, so each footprint covers a good part of the 4096 pixels.
void readoutIncoherentManySources(benchmark::State& state) {
    const TracedBench t = traced(coherentManySets());
    readAll(state, t, false);
}

// 4998 flat broadband sources of 2 samples and 40 rays each through a
// 600 lines/mm grating onto the 4096-pixel sensor: 150 000 launch rays
// whose bands the fill-in paints, far more sub-steps than its budget.
Bench broadbandManyRays() {
    Bench b;
    b.boardWidth = 40;
    b.boardDepth = 40;
    Element s;
    s.type = Source;
    s.name = "Lamp";
    s.srcKind = SourcePoint;
    s.specKind = SpectrumFlat;
    s.bbMin = 400;
    s.bbMax = 700;
    s.bbSamples = 2;
    s.spreadDeg = 10;
    s.rays = 40;
    for (int i = 0; i < 4998; ++i) {
        s.id = i + 1;
        s.x = 50 + (i % 50) * 0.5;
        s.y = 300 + (i / 50) * 0.5;
        b.elements.push_back(s);
    }
    Element grating;
    grating.id = 4999;
    grating.type = Grating;
    grating.name = "Grating";
    grating.x = 120;
    grating.y = 325;
    grating.size = 200;
    grating.linesPerMm = 600;
    grating.maxOrder = 1;
    b.elements.push_back(grating);
    const Element det = sensor(5000, "Sensor", 300, 325, 250, 4096);
    b.elements.push_back(det);
    b.nextId = 5001;
    return b;
}

void readoutBroadbandManyRays(benchmark::State& state) {
    const TracedBench t = traced(broadbandManyRays());
    readAll(state, t);
}

}  // namespace

BENCHMARK(readoutExample)
    ->Name("readout/example")
    ->DenseRange(0, exampleCount() - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(readoutCoherentWorst)->Name("readout/coherent-worst")->Unit(benchmark::kMillisecond);
BENCHMARK(readoutCoherentManySources)
    ->Name("readout/coherent-many-sources")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readoutCoherentManySets)
    ->Name("readout/coherent-many-sets")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readoutIncoherentManySources)
    ->Name("readout/incoherent-many-sources")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readoutBroadbandManyRays)
    ->Name("readout/broadband-many-rays")
    ->Unit(benchmark::kMillisecond);
