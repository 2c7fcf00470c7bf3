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
#include "app/trace_worker.h"
#include "app/unsaved_changes.h"
#include "detectors/bench_evaluation.h"
#include "ui/bench_canvas.h"
#include "ui/bench_settings_panel.h"
#include "ui/detector_windows.h"
#include "ui/palette.h"
#include "ui/properties_panel.h"
#include "ui/readouts_panel.h"
#include "ui/tab_overline.h"
#include "ui/value_fields.h"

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

void elementsTile(AppState& app, const TileRect& r) {
    if (beginTile("Elements", r)) elementsPalette(app);
    ImGui::End();
}

void sideTabsTile(AppState& app, const TileRect& r) {
    if (beginTile("Bench & rays / Readouts###sideTabs", r, ImGuiWindowFlags_NoTitleBar)) {
        if (ImGui::BeginTabBar("##sideTabs")) {
            if (ImGui::BeginTabItem("Bench & rays")) {
                markSelectedTab();
                drawBenchPanel(app);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Readouts")) {
                markSelectedTab();
                drawReadoutsPanel(app);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

void propertiesTile(AppState& app, const TileRect& r) {
    if (beginTile("Properties", r)) propertiesPanel(app);
    ImGui::End();
}

void benchTile(AppState& app, const TileRect& r) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // The canvas paints its own background (filling the window under it
    // first would double the cost of its pixels on a software renderer).
    const bool open = beginTile("Bench", r,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    if (open) benchCanvas(app);
    ImGui::End();
}

// Free floating windows of their own, left out while the canvas view settles.
void detectorWindows(AppState& app) {
    if (app.fitFramesLeft == 0) drawDetectorWindows(app);
}

// The value widgets' process-wide unit and label column, for every panel of
// this frame. Set after the menus, which can switch the unit.
void widgetSettings(const AppState& app) {
    setLengthUnits(app.inchUnits);
    setLabelColumn(150 * app.uiScale);
}

// Seconds between frames while an evaluation runs off the frame.
constexpr double kTracingRefresh = 0.1;

}  // namespace

bool updateTrace(AppState& app) {
    TraceWorker& worker = app.traceWorker;
    std::string signature = traceSignature(app.bench, app.traceSettings, app.interference);
    const bool adopted =
        collectEvaluation(worker, signature, app.traceResult, app.readouts, app.traceSignature);
    worker.behind = signature != app.traceSignature;
    if (!worker.behind) {
        // Back to the shown bench (an undo, say): what still runs is not wanted.
        cancelEvaluation(worker);
        return adopted;
    }
    const double work = expectedTraceWork(app.bench, app.traceSettings);
    if (!evaluatesOffFrame(worker, work)) {
        cancelEvaluation(worker);
        evaluateInFrame(worker, work, app.bench, app.traceSettings, app.interference, app.traceResult,
                        app.readouts);
        app.traceSignature = std::move(signature);
        worker.behind = false;
        return true;
    }
    // The newest bench starts once the job it supersedes has ended.
    if (worker.job && worker.job->signature != signature) cancelEvaluation(worker);
    if (!worker.job)
        startEvaluation(worker, std::move(signature), work, app.bench, app.traceSettings, app.interference);
    // The status bar's progress; the worker wakes the loop when it is done.
    requestFrameAt(app.redraw, ImGui::GetTime() + kTracingRefresh);
    return adopted;
}

void runFrame(AppState& app) {
    if (app.fonts.main) ImGui::PushFont(app.fonts.main);

    app.unsavedChanges = hasUnsavedChanges(app);
    handleShortcuts(app);
    drawMainMenuBar(app);
    drawStatusBar(app);
    widgetSettings(app);

    const TileLayout tiles = layoutTiles(app);

    updateTrace(app);

    elementsTile(app, tiles.left);
    sideTabsTile(app, tiles.rightBottom);
    propertiesTile(app, tiles.rightTop);
    benchTile(app, tiles.centre);
    detectorWindows(app);
    drawDiscardQuestion(app);
    drawFileDialogs(app);
    drawHelpWindows(app);

    // A drag or a typing session becomes one undo step once it is over.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::IsAnyItemActive()) pushHistory(app);

    if (app.fonts.main) ImGui::PopFont();
}
