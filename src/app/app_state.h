// The application object: everything the running program knows, owned by
// value. Panels read and write it directly every frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/image_texture.h"
#include "app/redraw_request.h"
#include "detectors/readout.h"
#include "model/element.h"
#include "optics/trace.h"
#include "ui/bench_view.h"

struct ImFont;

// Canvas gesture in progress; stored as int32 in dragMode.
enum class DragMode : int32_t { None = 0, Move = 1, Rotate = 2, Pan = 3 };
// Shift-drag axis lock; stored as int32 in axisLock.
enum class AxisLock : int32_t { None = 0, XOnly = 1, YOnly = 2 };
// Measuring tool clicks; stored as int32 in measureState.
enum class MeasureState : int32_t { Idle = 0, Stretching = 1, Done = 2 };

// A measuring point, possibly snapped to a named feature of an element.
struct SnapPoint {
    double x = 0;
    double y = 0;
    std::string label;
    bool snapped = false;
};

struct AppState {
    Bench bench;
    TraceSettings traceSettings;
    TraceResult traceResult;
    std::map<int32_t, DetectorReadout> readouts;
    std::string traceSignature;

    int32_t selectedId = 0;
    int32_t hoveredId = 0;
    BenchView view;
    int32_t activeTool = 0;  // CanvasTool
    int32_t snapMode = 0;    // SnapMode
    bool inchUnits = true;
    int32_t placingType = -1;

    bool showRays = true;
    bool showLabels = true;
    bool showHoles = true;
    bool showLogo = true;
    bool interference = true;
    bool sharedDetectorScale = true;
    bool spectrumLogScale = false;
    float rayBrightness = 0.5f;
    float rayWidth = 1.2f;

    bool fitRequested = true;
    bool resetLayoutRequested = false;
    bool showControls = false;
    bool showAbout = false;
    bool quitRequested = false;
    int32_t fitFramesLeft = 4;

    // Canvas drag state.
    int32_t dragMode = 0;  // DragMode
    bool dragStarted = false;
    double dragOffsetX = 0;
    double dragOffsetY = 0;
    double dragStartX = 0;
    double dragStartY = 0;
    double rotateStartAngle = 0;
    double rotateStartPointerAngle = 0;
    int32_t axisLock = 0;  // AxisLock
    float panPressX = 0;
    float panPressY = 0;

    // Measuring tool.
    int32_t measureState = 0;  // MeasureState
    double measureStartX = 0;
    double measureStartY = 0;
    double measureEndX = 0;
    double measureEndY = 0;
    std::string measureStartLabel;
    std::string measureEndLabel;
    SnapPoint hoverSnap;

    int32_t contextTargetId = 0;
    int32_t placeFromId = 0;
    double placeDistance = 100;    // mm
    double placeDirection = 0;     // degrees
    bool placeAlongAxis = true;
    double focalTarget = 100;      // mm
    double anglesWavelength = 550; // nm

    std::vector<std::string> history;  // layout texts, oldest first, at most 200
    int32_t historyIndex = -1;

    std::string currentFile;
    char pathBuffer[512] = "layout.gwl";
    int32_t fallbackDialog = 0;  // 0 none, 1 open, 2 save
    int32_t nativeDialog = 0;    // 0 none, 1 open, 2 save
    bool nativeDialogsAvailable = false;

    std::string statusMessage = "Ready";
    std::string cursorText;

    ImageTexture logoImage;
    ImageTexture smallLogoImage;
    ImageTexture smallIconImage;

    ImFont* mainFont = nullptr;
    ImFont* smallFont = nullptr;
    ImFont* largeFont = nullptr;

    float uiScale = 1.0f;

    // Tiled panel layout: the left column as a share of the work width, the
    // right column as a share of what remains, the bottom right tile as a
    // share of the column height. 0 = not settled yet (defaults next frame).
    float layoutLeft = 0;
    float layoutRight = 0;
    float layoutBottom = 0;

    // More frames asked for by this frame's code; cleared before each frame.
    RedrawRequest redraw;
};

// Most entries the edit history keeps.
constexpr int kHistoryLimit = 200;
