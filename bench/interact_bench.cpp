// Cost of one frame of dragging an element on the canvas: the whole frame
// driver (runFrame) in a headless GUI with the left button held on the
// first lens or mirror of example N while the pointer moves, so that every
// frame edits the bench, traces it again, recomputes the readouts and
// builds every panel's draw lists (canvas, detector windows and the rest).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/frame.h"
#include "app/style.h"
#include "app/tiles.h"
#include "examples/examples.h"

namespace {

struct DragGui {
    ImGuiContext* context = nullptr;
    AppState app;

    DragGui() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1520, 920);
        io.DeltaTime = 1.0f / 240;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        installLayoutSettings(app);
        loadFonts(app.fonts, 1.0f, LUMESTACK_DEFAULT_FONTS_DIR);
        applyStyle(1.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~DragGui() { ImGui::DestroyContext(context); }
    DragGui(const DragGui&) = delete;
    DragGui& operator=(const DragGui&) = delete;

    void frame() {
        ImGui::NewFrame();
        runFrame(app);
        ImGui::Render();
    }
};

// The first lens or mirror; a bench without either drags its first
// element that is not a source.
const Element* dragTarget(const Bench& bench) {
    for (const Element& e : bench.elements)
        if ((e.type == Lens || e.type == Mirror) && !e.locked) return &e;
    for (const Element& e : bench.elements)
        if (e.type != Source && !e.locked) return &e;
    return nullptr;
}

void dragFrame(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    state.SetLabel(exampleName(index));
    DragGui gui;
    adoptBench(gui.app, buildExample(index));
    for (int i = 0; i < 8; ++i) gui.frame();  // the fit settles, the detector windows appear
    // The detector windows stay open (they are part of a frame's cost) but
    // go to the right, off the board, as a user would put them.
    float y = 40;
    for (ImGuiWindow* w : GImGui->Windows) {
        if (std::strstr(w->Name, "###det") == nullptr) continue;
        ImGui::SetWindowPos(w, ImVec2(1520 - w->Size.x, y), ImGuiCond_Always);
        y += 30;
    }
    gui.frame();
    const Element* target = dragTarget(gui.app.bench);
    if (!target) {
        state.SkipWithError("no lens or mirror");
        return;
    }
    const int32_t id = target->id;
    const ScreenPoint p = worldToScreen(gui.app.view, target->x, target->y);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(p.x, p.y);
    gui.frame();
    io.MouseDown[0] = true;
    gui.frame();
    io.MousePos = ImVec2(p.x + 6, p.y);  // past the move threshold
    gui.frame();

    bool right = false;
    for (auto _ : state) {
        right = !right;
        io.MousePos = ImVec2(p.x + (right ? 9.0f : 6.0f), p.y);
        gui.frame();
    }
    if (gui.app.drag.mode != DragMode::Move || gui.app.selectedId != id) {
        char why[160];
        std::snprintf(why, sizeof why, "the drag did not hold: mode %d, selected %d of %d, pointer window %s",
                      int(gui.app.drag.mode), gui.app.selectedId, id,
                      GImGui->HoveredWindow ? GImGui->HoveredWindow->Name : "none");
        state.SkipWithError(why);
    }
    state.counters["segments"] = double(gui.app.traceResult.segments.size());
    state.counters["vertices"] = double(ImGui::GetDrawData()->TotalVtxCount);
}

}  // namespace

BENCHMARK(dragFrame)->Name("interact/drag/example")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
