// Cost of one frame of the properties panel with a selected element of each
// type, headless (a GUI context without a renderer) in a 370 x 900 window
// with the program's fonts and style: the new frame, the panel's rows and
// drawings, and the render step that closes the draw lists.
#include <benchmark/benchmark.h>

#include <string>

#include <imgui.h>

#include "app/app_state.h"
#include "app/style.h"
#include "model/catalogue.h"
#include "ui/properties_panel.h"

namespace {

struct PanelType {
    const char* name;
    int catalogueIndex;
};

// The source draws the spectrum strip of a sunlight band, its dearest look.
constexpr PanelType kTypes[] = {
    {"source", 0},     {"mirror", 5},     {"lens", 9},      {"grating", 14},
    {"beamSplitter", 16}, {"dichroic", 17}, {"detector", 18}, {"aperture", 19},
    {"beamBlock", 20}, {"polarizer", 21}, {"wavePlate", 22},
};

struct PanelGui {
    ImGuiContext* ctx = nullptr;
    AppState app;
    PanelGui() {
        ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1520, 920);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        loadFonts(app.fonts, 1.0f, LUMESTACK_DEFAULT_FONTS_DIR);
        applyStyle(1.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~PanelGui() { ImGui::DestroyContext(ctx); }

    int frame() {
        ImGui::NewFrame();
        if (app.fonts.main) ImGui::PushFont(app.fonts.main);
        ImGui::SetNextWindowPos(ImVec2(1150, 20));
        ImGui::SetNextWindowSize(ImVec2(370, 900));
        ImGui::Begin("Properties", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
        propertiesPanel(app);
        ImGui::End();
        if (app.fonts.main) ImGui::PopFont();
        ImGui::Render();
        return ImGui::GetDrawData()->TotalVtxCount;
    }
};

void propertiesFrame(benchmark::State& state, PanelType type) {
    PanelGui gui;
    Element e = createElement(type.catalogueIndex);
    if (e.type == Source) {
        e.specKind = SpectrumSunlight;
        e.bbMin = 380;
        e.bbMax = 750;
    }
    const int32_t id = addElement(gui.app.bench, e).id;
    gui.app.selectedId = id;
    if (e.type == Detector) gui.app.readouts[id].rayCount = 12;  // shows its figures
    for (int i = 0; i < 3; ++i) gui.frame();

    int vertices = 0;
    for (auto _ : state) vertices = gui.frame();
    state.counters["vertices"] = vertices;
}

const bool registered = [] {
    for (const PanelType& t : kTypes)
        benchmark::RegisterBenchmark((std::string("panel/properties/") + t.name).c_str(), propertiesFrame, t)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
