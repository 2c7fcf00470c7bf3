// The application object: everything the running program knows, owned by
// value. Panels read and write it directly every frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/image_texture.h"
#include "app/redraw_request.h"
#include "app/trace_worker.h"
#include "detectors/readout.h"
#include "model/element.h"
#include "optics/trace.h"
#include "ui/bench_view.h"
#include "ui/canvas_layers.h"
#include "ui/snap_points.h"
#include "ui/style_values.h"

// Canvas gesture in progress.
enum class DragMode : int32_t { None = 0, Move = 1, Rotate = 2, Pan = 3 };
// Shift-drag axis lock.
enum class AxisLock : int32_t { None = 0, XOnly = 1, YOnly = 2 };
// Measuring tool clicks.
enum class MeasureState : int32_t { Idle = 0, Stretching = 1, Done = 2 };

// The canvas gesture: what is dragged and where it started. Reset by
// assigning DragState{}.
struct DragState {
    DragMode mode = DragMode::None;
    bool started = false;  // a move has passed the drag threshold
    double offsetX = 0;    // element position minus pointer, mm
    double offsetY = 0;
    double startX = 0;     // element position at the press, mm
    double startY = 0;
    double rotateStartAngle = 0;         // degrees
    double rotateStartPointerAngle = 0;  // degrees
    AxisLock axisLock = AxisLock::None;
    float panPressX = 0;  // screen px
    float panPressY = 0;
};

// The measuring tool: the measured line with its snap labels and the snap
// point under the pointer this frame. Reset by assigning MeasureTool{}.
struct MeasureTool {
    MeasureState state = MeasureState::Idle;
    double startX = 0;  // mm
    double startY = 0;
    double endX = 0;
    double endY = 0;
    std::string startLabel;
    std::string endLabel;
    SnapPoint hoverSnap;
};

// A command that replaces the bench or ends the program, held back while
// the user is asked whether to discard unsaved changes (app/unsaved_changes.h).
enum class DocumentCommand : int32_t { None = 0, NewBench = 1, Open = 2, LoadExample = 3, Quit = 4 };
struct DiscardQuestion {
    DocumentCommand command = DocumentCommand::None;
    int32_t example = 0;        // for LoadExample
    bool ask = false;           // open the question in this frame
    bool awaitingSave = false;  // "Save" asked for a file name; go on once it is written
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
    CanvasTool activeTool = CanvasTool::Select;
    SnapMode snapMode = SnapMode::Off;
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

    DragState drag;
    MeasureTool measure;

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
    // The layout text of the bench as last opened, saved or adopted; the
    // bench has unsaved changes while its text differs.
    std::string savedLayout;
    bool unsavedChanges = false;  // as found at the start of this frame
    DiscardQuestion discardQuestion;
    char pathBuffer[512] = "layout.gwl";
    int32_t fallbackDialog = 0;  // 0 none, 1 open, 2 save
    int32_t nativeDialog = 0;    // 0 none, 1 open, 2 save
    bool nativeDialogsAvailable = false;

    std::string statusMessage = "Ready";
    std::string cursorText;

    ImageTexture logoImage;
    ImageTexture smallLogoImage;
    ImageTexture smallIconImage;

    UiFonts fonts;

    float uiScale = 1.0f;

    // Tiled panel layout: the left column as a share of the work width, the
    // right column as a share of what remains, the bottom right tile as a
    // share of the column height. 0 = not settled yet (defaults next frame).
    float layoutLeft = 0;
    float layoutRight = 0;
    float layoutBottom = 0;

    // More frames asked for by this frame's code; cleared before each frame.
    RedrawRequest redraw;
    // The canvas's cached board and ray pictures (textures of the renderer).
    CanvasLayers canvasLayers;

    // The evaluation of a large bench running off the frame; traceResult,
    // readouts and traceSignature stay those of the last finished one.
    TraceWorker traceWorker;
};

// Most entries the edit history keeps.
constexpr int kHistoryLimit = 200;
