// Evaluations off the frame, headless: small benches are still evaluated in
// the frame that sees the change; a large one goes to the worker while the
// frames keep showing the last finished result, the status bar says that it
// is tracing, a newer change supersedes the running evaluation, and the
// result taken is the one evaluateBench gives for the bench as it is.
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/documents.h"
#include "app/history.h"
#include "app/status_bar.h"
#include "detectors/bench_evaluation.h"
#include "examples/examples.h"
#include "headless_gui.h"
#include "large_bench.h"

namespace {

// Large by its expected work, yet quick to trace: few launch rays.
Bench quickLargeBench() { return largeBench({.elements = 2000, .sources = 4, .raysPerSource = 21}); }
// One whose readouts take long (coherent light on fine detectors).
Bench slowLargeBench() {
    return largeBench({.elements = 2000, .sources = 40, .raysPerSource = 2001, .coherentSources = true,
                       .detectorPixels = 4096});
}

std::string signatureOf(const AppState& app) {
    return traceSignature(app.bench, app.traceSettings, app.interference);
}

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

void expectSameHits(const std::vector<DetectorHit>& a, const std::vector<DetectorHit>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const DetectorHit &x = a[i], &y = b[i];
        for (auto [p, q] : {std::pair{x.pos, y.pos}, {x.wavelength, y.wavelength}, {x.power, y.power},
                            {x.powerPerWeight, y.powerPerWeight}, {x.opticalPath, y.opticalPath},
                            {x.pathSlope, y.pathSlope}, {x.jones.m00.real(), y.jones.m00.real()},
                            {x.jones.m00.imag(), y.jones.m00.imag()}, {x.jones.m01.real(), y.jones.m01.real()},
                            {x.jones.m01.imag(), y.jones.m01.imag()}, {x.jones.m10.real(), y.jones.m10.real()},
                            {x.jones.m10.imag(), y.jones.m10.imag()}, {x.jones.m11.real(), y.jones.m11.real()},
                            {x.jones.m11.imag(), y.jones.m11.imag()}})
            ASSERT_EQ(bits(p), bits(q)) << "hit " << i;
        ASSERT_EQ(x.rayHash, y.rayHash);
        ASSERT_EQ(x.pathHash, y.pathHash);
        ASSERT_EQ(x.sourceId, y.sourceId);
        ASSERT_EQ(x.sampleIndex, y.sampleIndex);
        ASSERT_EQ(x.rayIndex, y.rayIndex);
        ASSERT_EQ(x.subBeam, y.subBeam);
    }
}

void expectSameReadout(const DetectorReadout& a, const DetectorReadout& b) {
    for (auto [p, q] : {std::pair{a.power, b.power}, {a.rawPower, b.rawPower}, {a.centroid, b.centroid},
                        {a.rmsWidth, b.rmsWidth}, {a.fwhm, b.fwhm}, {a.peakIrradiance, b.peakIrradiance},
                        {a.visibility, b.visibility}, {a.s1, b.s1}, {a.s2, b.s2}, {a.s3, b.s3},
                        {a.minWavelength, b.minWavelength}, {a.maxWavelength, b.maxWavelength}})
        EXPECT_EQ(bits(p), bits(q));
    EXPECT_EQ(a.rayCount, b.rayCount);
    EXPECT_EQ(a.beamCount, b.beamCount);
    for (auto [p, q] : {std::pair{&a.profile, &b.profile}, {&a.spectrum, &b.spectrum}}) {
        ASSERT_EQ(p->size(), q->size());
        if (!p->empty()) {
            EXPECT_EQ(0, std::memcmp(p->data(), q->data(), p->size() * sizeof(float)));
        }
    }
    EXPECT_EQ(a.spectrumLines.size(), b.spectrumLines.size());
}

// A headless GUI that, as the program's OpenGL renderer, draws lists of
// more than 65536 vertices (2000 element symbols make such a list).
struct LargeBenchGui : HeadlessGui {
    LargeBenchGui() { ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset; }
};

// The shown result is the one evaluateBench gives for the bench, bit for bit.
void expectShowsEvaluationOfItsBench(const AppState& app) {
    TraceResult result;
    std::map<int32_t, DetectorReadout> readouts;
    evaluateBench(app.bench, app.traceSettings, app.interference, result, readouts);
    const TraceResult& shown = app.traceResult;
    ASSERT_EQ(shown.segments.size(), result.segments.size());
    if (!result.segments.empty()) {
        EXPECT_EQ(0, std::memcmp(shown.segments.data(), result.segments.data(),
                                 result.segments.size() * sizeof(RaySegment)));
    }
    for (auto [p, q] : {std::pair{shown.emitted, result.emitted}, {shown.onDetectors, result.onDetectors},
                        {shown.absorbed, result.absorbed}, {shown.leftBench, result.leftBench}})
        EXPECT_EQ(bits(p), bits(q));
    EXPECT_EQ(shown.sourceRays, result.sourceRays);
    EXPECT_EQ(shown.limitReached, result.limitReached);
    ASSERT_EQ(shown.detectorHits.size(), result.detectorHits.size());
    for (const auto& [id, hits] : result.detectorHits) expectSameHits(shown.detectorHits.at(id), hits);
    ASSERT_EQ(app.readouts.size(), readouts.size());
    for (const auto& [id, readout] : readouts) expectSameReadout(app.readouts.at(id), readout);
}

// Draws frames until the shown result is the bench's, checking after each
// frame that what is shown is always one of `allowed`.
void framesUntilCurrent(LargeBenchGui& gui, const std::vector<std::string>& allowed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (gui.app.traceWorker.behind || gui.app.traceWorker.job) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the evaluation never finished";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        gui.frame();
        bool known = false;
        for (const std::string& s : allowed) known = known || gui.app.traceSignature == s;
        ASSERT_TRUE(known) << "a result was taken for a bench that had been left";
    }
}

}  // namespace

// Every example, and an edit of it, shows its new trace in the frame that
// sees the change, as it always did.
TEST(OffFrameTrace, ExamplesEvaluateInTheFrameOfTheChange) {
    HeadlessGui gui;
    for (int i = 0; i < exampleCount(); ++i) {
        adoptBench(gui.app, buildExample(i));
        gui.frame();
        EXPECT_EQ(gui.app.traceSignature, signatureOf(gui.app)) << exampleName(i);
        gui.app.bench.elements.back().x += 3;
        gui.frame();
        EXPECT_EQ(gui.app.traceSignature, signatureOf(gui.app)) << exampleName(i) << ", edited";
        EXPECT_EQ(gui.app.traceWorker.job, nullptr);
        EXPECT_EQ(statusRightText(gui.app).find("Tracing"), std::string::npos);
    }
}

// The frame keeps the broadband sources' samples between evaluations; after
// every change to a spectrum the figures are those of a fresh evaluation.
TEST(OffFrameTrace, KeptSpectraGiveTheFiguresOfAFreshEvaluation) {
    HeadlessGui gui;
    adoptBench(gui.app, buildExample(0));  // a sunlight source
    gui.frame();
    Element& source = gui.app.bench.elements.front();
    ASSERT_TRUE(isBroadband(source));
    const std::function<void(Element&)> edits[] = {
        [](Element& e) { e.x += 1; },           // the same spectrum again
        [](Element& e) { e.bbMax -= 40; },
        [](Element& e) { e.bbSamples += 3; },
        [](Element& e) { e.specKind = SpectrumTungsten; },
        [](Element& e) { e.colorTemp -= 500; },
        [](Element& e) { e.specKind = SpectrumSunlight; },  // back to one already kept
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        edits[i](source);
        gui.frame();
        ASSERT_EQ(gui.app.traceSignature, signatureOf(gui.app)) << i;
        TraceResult fresh;
        std::map<int32_t, DetectorReadout> freshReadouts;
        evaluateBench(gui.app.bench, gui.app.traceSettings, gui.app.interference, fresh, freshReadouts);
        ASSERT_EQ(gui.app.traceResult.segments.size(), fresh.segments.size()) << i;
        EXPECT_EQ(bits(gui.app.traceResult.emitted), bits(fresh.emitted)) << i;
        EXPECT_EQ(bits(gui.app.traceResult.onDetectors), bits(fresh.onDetectors)) << i;
        for (const auto& [id, hits] : fresh.detectorHits) expectSameHits(gui.app.traceResult.detectorHits[id], hits);
        for (const auto& [id, r] : freshReadouts) {
            const DetectorReadout& shown = gui.app.readouts.at(id);
            EXPECT_EQ(bits(shown.power), bits(r.power)) << i;
            EXPECT_EQ(shown.spectrum, r.spectrum) << i;
            EXPECT_EQ(shown.profileRed, r.profileRed) << i;
        }
    }
}

TEST(OffFrameTrace, LargeBenchKeepsTheLastResultUntilItsOwnIsIn) {
    LargeBenchGui gui;
    adoptBench(gui.app, buildExample(2));
    gui.frame();
    const std::string oldSignature = gui.app.traceSignature;
    const int32_t oldRays = gui.app.traceResult.sourceRays;
    const size_t oldReadouts = gui.app.readouts.size();

    adoptBench(gui.app, quickLargeBench());
    gui.app.redraw = RedrawRequest{};
    gui.frame();
    // The frame handed it on: it still shows the example, whole, and asks
    // to be drawn again while the worker runs.
    ASSERT_NE(gui.app.traceWorker.job, nullptr);
    EXPECT_EQ(gui.app.traceSignature, oldSignature);
    EXPECT_EQ(gui.app.traceResult.sourceRays, oldRays);
    EXPECT_EQ(gui.app.readouts.size(), oldReadouts);
    EXPECT_EQ(statusRightText(gui.app).rfind("Tracing...", 0), 0u) << statusRightText(gui.app);
    EXPECT_LT(gui.app.redraw.notAfter, kNoRedrawTime);

    framesUntilCurrent(gui, {oldSignature, signatureOf(gui.app)});
    EXPECT_EQ(gui.app.traceSignature, signatureOf(gui.app));
    EXPECT_EQ(statusRightText(gui.app), "Ready");
    expectShowsEvaluationOfItsBench(gui.app);
}

// Edits while the worker runs: the result taken in the end is the newest
// bench's, never one of a bench the user has left.
TEST(OffFrameTrace, NewerChangeSupersedesTheRunningEvaluation) {
    struct Case {
        const char* what;
        std::function<void(AppState&)> edit;
        std::function<void(AppState&)> secondEdit;
    };
    const Case cases[] = {
        {"two moves", [](AppState& a) { a.bench.elements[0].x += 5; }, [](AppState& a) { a.bench.elements[0].y += 5; }},
        {"a move and its undo", [](AppState& a) { a.bench.elements[0].x += 5; }, [](AppState& a) { undo(a); }},
        {"a setting", [](AppState& a) { a.traceSettings.maxInteractions = 30; },
         [](AppState& a) { a.interference = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LargeBenchGui gui;
        adoptBench(gui.app, quickLargeBench());
        gui.frame();
        framesUntilCurrent(gui, {"", signatureOf(gui.app)});
        const std::string shown = gui.app.traceSignature;
        // Forget how long it took: a quick machine would evaluate its like
        // in the frame.
        gui.app.traceWorker.lastWork = -1;

        c.edit(gui.app);
        gui.frame();
        const std::string left = signatureOf(gui.app);
        c.secondEdit(gui.app);
        gui.frame();
        framesUntilCurrent(gui, {shown, signatureOf(gui.app)});
        EXPECT_NE(gui.app.traceSignature, left);
        EXPECT_EQ(gui.app.traceSignature, signatureOf(gui.app));
        expectShowsEvaluationOfItsBench(gui.app);
    }
}

// The status bar counts the launch rays traced, then the detectors read.
TEST(OffFrameTrace, StatusBarShowsTheProgress) {
    LargeBenchGui gui;
    adoptBench(gui.app, slowLargeBench());
    int detectors = 0;
    for (const Element& e : gui.app.bench.elements) detectors += e.type == Detector ? 1 : 0;
    std::string text;
    do {
        gui.frame();
        text = statusRightText(gui.app);
        if (text.rfind("Tracing... detectors ", 0) == 0) break;
        EXPECT_EQ(text.rfind("Tracing...", 0), 0u) << text;
    } while (gui.app.traceWorker.behind);
    // Closing the program now cancels the rest.
    char total[32];
    std::snprintf(total, sizeof total, "/%d   |   ", detectors);
    EXPECT_NE(text.find(total), std::string::npos) << text;
}

// Closing the program while the worker runs cancels the job and waits for
// it (the sanitizer build sees a job that outlives its state), also while a
// superseded job winds down.
TEST(OffFrameTrace, ClosingWhileTracing) {
    for (int frames : {1, 2}) {
        LargeBenchGui gui;
        adoptBench(gui.app, slowLargeBench());
        for (int i = 0; i < frames; ++i) {
            gui.frame();
            gui.app.bench.elements[0].x += 1;
        }
        EXPECT_TRUE(gui.app.traceWorker.behind);
    }
}
