// One frame of the interface, in a fixed order: input and bars, tiles,
// change detection, panels, dialogs, help windows, then the history.
#include "app/frame.h"

#include <imgui.h>

#include "app/documents.h"
#include "app/help_windows.h"
#include "app/history.h"
#include "app/menus.h"
#include "app/shortcuts.h"
#include "app/status_bar.h"
#include "app/tiles.h"
#include "detectors/bench_evaluation.h"
#include "layout/layout_file.h"
#include "ui/bench_canvas.h"

namespace {

// The frame driver owns the tile windows; each panel function draws into
// the window (or tab) that is current when it is called. Tiles are placed
// every frame and stay behind floating windows (the detector windows), as
// docked panels would.
constexpr ImGuiWindowFlags kTileFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus;

bool beginTile(const char* name, const TileRect& r, ImGuiWindowFlags flags = 0) {
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
    // Square corners, as docked panels have.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    const bool open = ImGui::Begin(name, nullptr, kTileFlags | flags);
    ImGui::PopStyleVar();
    return open;
}

void elementsTile(AppState&, const TileRect& r) {
    if (beginTile("Elements", r)) {
        // elementsPalette(app) draws into this window.
    }
    ImGui::End();
}

void sideTabsTile(AppState&, const TileRect& r) {
    if (beginTile("Bench & rays / Readouts###sideTabs", r, ImGuiWindowFlags_NoTitleBar)) {
        if (ImGui::BeginTabBar("##sideTabs")) {
            if (ImGui::BeginTabItem("Bench & rays")) {
                // drawBenchPanel(app) draws into this tab.
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Readouts")) {
                // drawReadoutsPanel(app) draws into this tab.
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

void propertiesTile(AppState&, const TileRect& r) {
    if (beginTile("Properties", r)) {
        // propertiesPanel(app) draws into this window.
    }
    ImGui::End();
}

void benchTile(AppState& app, const TileRect& r) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool open = beginTile("Bench", r,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                    ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar();
    if (open) {
        benchCanvas(app);
    }
    ImGui::End();
}

void detectorWindows(AppState& app) {
    if (app.fitFramesLeft > 0) return;
    // drawDetectorWindows(app): free floating windows of their own.
}

}  // namespace

void adoptBench(AppState& app, const Bench& bench) {
    app.bench.boardWidth = bench.boardWidth;
    app.bench.boardDepth = bench.boardDepth;
    app.bench.elements = bench.elements;
    app.bench.nextId = bench.nextId;
    app.selectedId = 0;
    app.hoveredId = 0;
    app.placingType = -1;
    app.measureState = 0;
    app.dragMode = 0;
    app.fitRequested = true;
    app.history.clear();
    app.history.push_back(writeLayout(app.bench));
    app.historyIndex = 0;
}

bool updateTrace(AppState& app) {
    std::string signature = traceSignature(app.bench, app.traceSettings, app.interference);
    if (signature == app.traceSignature) return false;
    evaluateBench(app.bench, app.traceSettings, app.interference, app.traceResult, app.readouts);
    app.traceSignature = std::move(signature);
    return true;
}

void runFrame(AppState& app) {
    if (app.mainFont) ImGui::PushFont(app.mainFont);

    handleShortcuts(app);
    drawMainMenuBar(app);
    drawStatusBar(app);

    const TileLayout tiles = layoutTiles(app);

    updateTrace(app);

    elementsTile(app, tiles.left);
    sideTabsTile(app, tiles.rightBottom);
    propertiesTile(app, tiles.rightTop);
    benchTile(app, tiles.centre);
    detectorWindows(app);
    drawFileDialogs(app);
    drawHelpWindows(app);

    // A drag or a typing session becomes one undo step once it is over.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::IsAnyItemActive()) pushHistory(app);

    if (app.mainFont) ImGui::PopFont();
}
