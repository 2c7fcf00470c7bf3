// Cost of one whole frame of the interface with every detector window of an
// example open: tiles, panels, the bench canvas and the windows, headless (a
// GUI context with the program's fonts and style, no renderer). The bench
// does not change, so nothing is traced inside the timed frames.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/frame.h"
#include "app/style.h"
#include "app/tiles.h"
#include "examples/examples.h"

namespace {

void windowsFrame(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    state.SetLabel(exampleName(index));
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1520, 920);
    io.DeltaTime = 1.0f / 60;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    {
        AppState app;
        installLayoutSettings(app);
        loadFonts(app.fonts, 1.0f, LUMESTACK_DEFAULT_FONTS_DIR);
        applyStyle(1.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

        Bench bench = buildExample(index);
        int windows = 0;
        for (Element& e : bench.elements)
            if (e.type == Detector) {
                e.showWindow = true;
                ++windows;
            }
        adoptBench(app, bench);
        auto frame = [&app] {
            ImGui::NewFrame();
            runFrame(app);
            ImGui::Render();
        };
        // Past the start-up fit, after which the windows are drawn.
        for (int i = 0; i < 8; ++i) frame();
        for (auto _ : state) frame();
        state.counters["windows"] = windows;
        state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
    }
    ImGui::DestroyContext(context);
}

}  // namespace

BENCHMARK(windowsFrame)->Name("frame/windows/example")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
