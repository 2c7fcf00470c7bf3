// Cost of building the bench canvas's draw lists for one frame, headless (a
// GUI context without a renderer), with each example bench traced and its
// detector readouts computed beforehand, on a 1100 x 800 canvas.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "app/app_state.h"
#include "detectors/readout.h"
#include "examples/examples.h"
#include "optics/trace.h"
#include "ui/bench_canvas.h"

namespace {

constexpr float kCanvasWidth = 1100;
constexpr float kCanvasHeight = 800;

struct HeadlessGui {
    ImGuiContext* ctx = nullptr;
    HeadlessGui() {
        ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1400, 1000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() { ImGui::DestroyContext(ctx); }
};

// One frame with the canvas window; returns the vertices it produced.
int frame(AppState& app, float windowHeight) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kCanvasWidth, windowHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("Bench", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    benchCanvas(app);
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData()->TotalVtxCount;
}

void drawExample(benchmark::State& state) {
    HeadlessGui gui;
    AppState app;
    app.bench = buildExample(int(state.range(0)));
    app.traceResult = trace(app.bench, app.traceSettings);
    for (const Element& e : app.bench.elements) {
        if (e.type != Detector) continue;
        app.readouts[e.id] =
            computeDetectorReadout(e, app.traceResult.detectorHits[e.id], app.bench, app.interference);
    }
    app.selectedId = app.bench.elements.empty() ? 0 : app.bench.elements.front().id;

    // Size the window so that the canvas below the toolbar is 1100 x 800.
    float windowHeight = kCanvasHeight + 40;
    frame(app, windowHeight);
    windowHeight += kCanvasHeight - app.view.canvasHeight;
    for (int i = 0; i < 5; ++i) frame(app, windowHeight);  // let the fit settle

    int vertices = 0;
    for (auto _ : state) vertices = frame(app, windowHeight);
    state.counters["segments"] = double(app.traceResult.segments.size());
    state.counters["vertices"] = vertices;
    state.counters["canvasW"] = app.view.canvasWidth;
    state.counters["canvasH"] = app.view.canvasHeight;
}

}  // namespace

BENCHMARK(drawExample)->Name("draw/example")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
