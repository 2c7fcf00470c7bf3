// The bench canvas: toolbar, view update and the drawing of everything that
// does not belong to a pointer gesture. The board and the rays go through
// cached layers (ui/canvas_layers.h) when the renderer allows it.
//
// Contents: additive ray blending; toolbar; board (holes, outline, scales,
// caption); rays; outlines and labels; layer contents; the window
// background; the unattended-run view file; then the public steps: fit,
// toolbar pieces, scale and zoom texts, labels, drawBenchCanvas and
// benchCanvas (the frame's canvas with its pointer step).
#include "ui/bench_canvas.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_state.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "optics/spectrum.h"
#include "ui/canvas_interaction.h"
#include "ui/canvas_layers.h"
#include "ui/colours.h"
#include "ui/element_symbols.h"
#include "ui/hover_tooltip.h"
#include "ui/toolbar_flow.h"
#include "ui/value_fields.h"

namespace {

// Overlapping rays add their light: colour = src * alpha + dst, alpha adds.
// The entry point comes from the context (as the renderer's own loader gets
// it); the library's exported symbol need not dispatch to a core context.
void additiveBlend(const ImDrawList*, const ImDrawCmd*) {
    using BlendFuncSeparate = void (*)(GLenum, GLenum, GLenum, GLenum);
    static const auto blend = reinterpret_cast<BlendFuncSeparate>(glfwGetProcAddress("glBlendFuncSeparate"));
    if (blend != nullptr) blend(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
}

ImVec2 toIm(ScreenPoint p) { return ImVec2(p.x, p.y); }

void separator() {
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
}

bool plainButton(const char* label, const char* tooltip) {
    const bool clicked = ImGui::Button(label);
    delayedTooltip(tooltip);
    ImGui::SameLine();
    return clicked;
}

// Five groups on as many rows as the tile's width needs.
void toolbar(AppState& app) {
    const float S = app.uiScale;
    ImGui::SetCursorPos(ImVec2(8 * S, 6 * S));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6 * S, 6 * S));
    ToolbarFlow flow = beginToolbarFlow(8 * S, ImGui::GetWindowContentRegionMax().x - 8 * S);

    const bool notPlacing = app.placingType < 0;
    toolbarGroup(flow, groupWidth({buttonWidth("Select"), buttonWidth("Measure")}), false);
    if (toolButton("Select", app.activeTool == CanvasTool::Select && notPlacing,
                   "Select, move and rotate elements (V)")) {
        app.activeTool = CanvasTool::Select;
        app.placingType = -1;
    }
    if (toolButton("Measure", app.activeTool == CanvasTool::Measure && notPlacing,
                   "Measure (M): click a start point, click an end point, click again to clear.\n"
                   "Snaps to element corners, edges, vertices, nodal and focal points. Hold Alt to place freely.")) {
        app.activeTool = CanvasTool::Measure;
        app.placingType = -1;
    }

    if (toolbarGroup(flow, groupWidth({textWidth("Snap"), 118 * S}), true)) separator();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Snap");
    ImGui::SameLine();
    static const char* const snapNames[] = {"Off", "1/4 in", "1/2 in", "Holes (1 in)"};
    int snap = std::clamp(int(app.snapMode), 0, 3);
    ImGui::SetNextItemWidth(118 * S);
    if (ImGui::Combo("##snap", &snap, snapNames, 4)) app.snapMode = SnapMode(snap);
    delayedTooltip("Grid that dragged elements snap to.\nHold Alt while dragging to bypass.");
    ImGui::SameLine();

    toolbarGroup(flow, groupWidth({textWidth("Units"), buttonWidth("in"), buttonWidth("mm")}), false);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Units");
    ImGui::SameLine();
    if (toolButton("in", app.inchUnits, "Show positions in inches")) app.inchUnits = true;
    if (toolButton("mm", !app.inchUnits, "Show positions in millimetres")) app.inchUnits = false;

    // Room for the widest zoom figure, so the rows do not change while zooming.
    if (toolbarGroup(flow, groupWidth({buttonWidth("Fit"), buttonWidth("-"), buttonWidth("+"), textWidth("8888%")}),
                     true))
        separator();
    if (plainButton("Fit", "Fit the breadboard in view (F)")) app.fitRequested = true;
    if (plainButton("-", "Zoom out")) app.view.pixelsPerMm = zoomButtonStep(app.view.pixelsPerMm, false);
    if (plainButton("+", "Zoom in")) app.view.pixelsPerMm = zoomButtonStep(app.view.pixelsPerMm, true);
    ImGui::TextUnformatted(zoomPercentText(app.view.pixelsPerMm).c_str());
    ImGui::SameLine();

    if (toolbarGroup(flow, groupWidth({checkboxWidth("Rays"), checkboxWidth("Labels")}), true)) separator();
    ImGui::Checkbox("Rays", &app.showRays);
    ImGui::SameLine();
    ImGui::Checkbox("Labels", &app.showLabels);

    ImGui::PopStyleVar();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4 * S);
}

// The board for the view, with the holes of the screen area `area` (the
// canvas, or a layer that reaches beyond it).
void drawBoard(ImDrawList* dl, const AppState& app, const ScreenArea& area, ImFont* font, float fontSize) {
    const BenchView& v = app.view;
    const int32_t W = app.bench.boardWidth, D = app.bench.boardDepth;
    const double Wmm = W * kMmPerInch, Dmm = D * kMmPerInch;
    const ImVec2 tl = toIm(worldToScreen(v, 0, Dmm));
    const ImVec2 br = toIm(worldToScreen(v, Wmm, 0));
    const float r = float(std::min(3 * v.pixelsPerMm, 6.0));

    dl->AddRectFilled(ImVec2(tl.x + 3, tl.y + 4), ImVec2(br.x + 3, br.y + 4), colours::boardShadow, r);
    dl->AddRectFilled(tl, br, colours::boardFill, r);

    const double P = v.pixelsPerMm * kMmPerInch;
    if (P >= 14) {
        for (int32_t i = 0; i < W; ++i) {
            const float sx = worldToScreen(v, (i + 0.5) * kMmPerInch, 0).x;
            dl->AddLine(ImVec2(sx, br.y), ImVec2(sx, tl.y), colours::holeLine, 1.0f);
        }
        for (int32_t j = 0; j < D; ++j) {
            const float sy = worldToScreen(v, 0, (j + 0.5) * kMmPerInch).y;
            dl->AddLine(ImVec2(tl.x, sy), ImVec2(br.x, sy), colours::holeLine, 1.0f);
        }
    }

    if (app.showHoles && P >= 5 && W > 0 && D > 0) {
        // Only the rows and columns inside the area.
        const WorldPoint lt = screenToWorld(v, area.minX, area.minY);
        const WorldPoint rb = screenToWorld(v, area.maxX, area.maxY);
        auto lowIndex = [](double world) { return std::max(0.0, std::floor(world / kMmPerInch - 1)); };
        auto highIndex = [](double world, int32_t count) {
            return std::min(std::ceil(world / kMmPerInch), double(count - 1));
        };
        const double i0 = lowIndex(lt.x), i1 = highIndex(rb.x, W);
        const double j0 = lowIndex(rb.y), j1 = highIndex(lt.y, D);
        const float R = float(v.pixelsPerMm * 3.175);
        const int segments = R > 8 ? 24 : 12;
        for (double i = i0; i <= i1; ++i) {
            for (double j = j0; j <= j1; ++j) {
                const ImVec2 c = toIm(worldToScreen(v, (i + 0.5) * kMmPerInch, (j + 0.5) * kMmPerInch));
                if (R < 1.6f) {
                    dl->AddRectFilled(ImVec2(c.x - 1, c.y - 1), ImVec2(c.x + 1, c.y + 1), colours::holeFill);
                } else {
                    dl->AddCircleFilled(c, R, colours::holeFill, segments);
                    if (R > 3) dl->AddCircle(c, R + 0.8f, colours::holeRim, segments, 1.0f);
                }
            }
        }
    }

    dl->AddRect(tl, br, colours::boardEdge, r, 0, 1.5f);

    // Scales: ticks on whole inches in both units.
    const int32_t k = scaleStepInches(P, app.uiScale);
    for (int64_t n = 0; n <= W; n += k) {
        const float sx = worldToScreen(v, double(n) * kMmPerInch, 0).x;
        dl->AddLine(ImVec2(sx, br.y), ImVec2(sx, br.y + 5), colours::boardEdge, 1.0f);
        const std::string text = scaleNumberText(n, app.inchUnits);
        const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, 0, text.c_str());
        dl->AddText(font, fontSize, ImVec2(sx - size.x / 2, br.y + 7), colours::scaleText, text.c_str());
    }
    for (int64_t n = 0; n <= D; n += k) {
        const float sy = worldToScreen(v, 0, double(n) * kMmPerInch).y;
        dl->AddLine(ImVec2(tl.x - 5, sy), ImVec2(tl.x, sy), colours::boardEdge, 1.0f);
        const std::string text = scaleNumberText(n, app.inchUnits);
        const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, 0, text.c_str());
        dl->AddText(font, fontSize, ImVec2(tl.x - 8 - size.x, sy - size.y / 2), colours::scaleText, text.c_str());
    }

    char caption[128];
    std::snprintf(caption, sizeof caption, "%d x %d in breadboard  -  1/4 in holes on 1 in centres", int(W), int(D));
    dl->AddText(font, fontSize, ImVec2(tl.x, tl.y - fontSize - 5), colours::scaleText, caption);
}

void drawRays(ImDrawList* dl, const AppState& app, const ScreenArea& area) {
    const BenchView& v = app.view;
    const float width = app.rayWidth * app.uiScale;
    // Segments wholly outside the area are left out; the clip would hide
    // them anyway, and a long trace would otherwise flood the draw list.
    const float pad = width + 2;
    const float left = area.minX - pad, right = area.maxX + pad;
    const float top = area.minY - pad, bottom = area.maxY + pad;

    dl->AddCallback(additiveBlend, nullptr);
    float lastWavelength = -1;
    ImU32 rgb = 0;
    for (const RaySegment& s : app.traceResult.segments) {
        if (s.wavelength != lastWavelength) {
            lastWavelength = s.wavelength;
            rgb = wavelengthColour32(s.wavelength, 0.0f);
        }
        const double b = std::clamp(double(s.brightness), 0.0, 1.0);
        const double A = (std::sqrt(b) * 0.9 + 0.1) * app.rayBrightness;
        if (!(A >= 0.02)) continue;
        const ImVec2 p1 = toIm(worldToScreen(v, s.x1, s.y1));
        const ImVec2 p2 = toIm(worldToScreen(v, s.x2, s.y2));
        if (std::max(p1.x, p2.x) < left || std::min(p1.x, p2.x) > right || std::max(p1.y, p2.y) < top ||
            std::min(p1.y, p2.y) > bottom)
            continue;
        const uint32_t alpha = uint32_t(std::lround(std::min(A, 1.0) * 255));
        dl->AddLine(p2, p1, rgb | (alpha << IM_COL32_A_SHIFT), width);
    }
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void drawOutlinesAndLabels(ImDrawList* dl, const AppState& app, ImFont* font, float fontSize) {
    const BenchView& v = app.view;
    for (const Element& e : app.bench.elements) {
        const std::array<ScreenPoint, 4> q = selectionBox(v, e, 5);
        ImVec2 pts[4];
        for (int i = 0; i < 4; ++i) pts[i] = toIm(q[size_t(i)]);
        const bool selected = e.id != 0 && e.id == app.selectedId;
        if (selected) {
            dl->AddPolyline(pts, 4, colours::accent, ImDrawFlags_Closed, 1.5f);
            if (!e.locked) {
                for (const ImVec2& p : pts) {
                    dl->AddCircleFilled(p, 5, colours::accent, 14);
                    dl->AddCircleFilled(p, 2.2f, colours::canvasBackground, 10);
                }
            }
            if (e.type == Lens && e.anchor != AnchorCentre)
                dl->AddCircle(toIm(worldToScreen(v, e.x, e.y)), 6, colours::accent, 16, 1.3f);
        } else if (e.id != 0 && e.id == app.hoveredId) {
            dl->AddPolyline(pts, 4, colours::hoverOutline, ImDrawFlags_Closed, 1.0f);
        }

        if (!app.showLabels) continue;
        const std::string label = elementLabel(app, e);
        float minX = pts[0].x, maxX = pts[0].x, maxY = pts[0].y;
        for (const ImVec2& p : pts) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        const ImVec2 size = font->CalcTextSizeA(fontSize, FLT_MAX, 0, label.c_str());
        const float left = (minX + maxX) / 2 - size.x / 2;
        const float top = maxY + 4;
        dl->AddRectFilled(ImVec2(left - 4, top - 1), ImVec2(left + size.x + 4, top + size.y + 1),
                          colours::labelBackground, 3);
        dl->AddText(font, fontSize, ImVec2(left, top), selected ? colours::accent : colours::scaleText,
                    label.c_str());
    }
}

// Everything besides the view that the board layer shows.
std::string boardLayerContent(const AppState& app, const ImFont* font) {
    char text[160];
    std::snprintf(text, sizeof text, "%d %d %d %d %.9g %p %.9g", int(app.bench.boardWidth), int(app.bench.boardDepth),
                  int(app.showHoles), int(app.inchUnits), double(app.uiScale), static_cast<const void*>(font),
                  double(font->FontSize));
    return text;
}

// Everything besides the view that the ray layer shows: the trace (the
// signature names the bench and settings it belongs to) and the display
// settings of the rays.
std::string rayLayerContent(const AppState& app) {
    char text[96];
    std::snprintf(text, sizeof text, "|%zu %.9g %.9g %.9g", app.traceResult.segments.size(), double(app.rayBrightness),
                  double(app.rayWidth), double(app.uiScale));
    return app.traceSignature + text;
}

// The canvas's window draws no background: filling it under the canvas
// would double the cost of the canvas's pixels on a software renderer. Its
// background goes where the canvas leaves the window free (the toolbar's
// strip above `canvasTop`, the ring outside the canvas's clip), with the
// window's border drawn again over it, as an ordinary background lies under
// the border.
void paintWindowBackground(ImDrawList* dl, float canvasTop) {
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    const ImVec2 a = w->Pos, b(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
    const ImRect& in = w->InnerClipRect;
    const float top = std::min(canvasTop, b.y);
    const ImU32 bg = ImGui::GetColorU32(ImGuiCol_WindowBg);
    dl->PushClipRect(a, b, false);
    dl->AddRectFilled(a, ImVec2(b.x, top), bg);
    dl->AddRectFilled(ImVec2(a.x, top), ImVec2(in.Min.x, b.y), bg);
    dl->AddRectFilled(ImVec2(in.Max.x, top), b, bg);
    dl->AddRectFilled(ImVec2(in.Min.x, std::max(top, in.Max.y)), ImVec2(in.Max.x, b.y), bg);
    if (w->WindowBorderSize > 0)
        dl->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border), w->WindowRounding, 0, w->WindowBorderSize);
    dl->PopClipRect();
}

// Unattended runs (LUMESTACK_TEST_VIEW=path) record the view of the last
// drawn frame, so a screenshot test knows where the bench landed on screen,
// and how often the board and the picture layers were drawn.
void writeTestView(const BenchView& v, const CanvasLayers& layers) {
    static const char* const path = std::getenv("LUMESTACK_TEST_VIEW");
    if (path == nullptr || *path == '\0') return;
    // Written aside and renamed: a test reading it while frames go on never
    // finds it half written.
    static const std::string part = std::string(path) + ".part";
    if (std::FILE* f = std::fopen(part.c_str(), "w")) {
        std::fprintf(f, "%.9g %.9g %.9g %.9g %.17g %.17g %.17g %lld %lld\n", v.canvasX, v.canvasY, v.canvasWidth,
                     v.canvasHeight, v.centreX, v.centreY, v.pixelsPerMm, layers.board.redraws,
                     layers.picture.redraws);
        std::fclose(f);
        std::rename(part.c_str(), path);
    }
}

}  // namespace

void fitViewToBoard(BenchView& view, int32_t boardWidthIn, int32_t boardDepthIn) {
    const double Wmm = boardWidthIn * kMmPerInch, Dmm = boardDepthIn * kMmPerInch;
    view.centreX = Wmm / 2;
    view.centreY = Dmm / 2;
    // A degenerate board (zero size) keeps the zoom within its limits too.
    const double zx = Wmm > 0 ? (view.canvasWidth - 90) / Wmm : kMaxPixelsPerMm;
    const double zy = Dmm > 0 ? (view.canvasHeight - 90) / Dmm : kMaxPixelsPerMm;
    view.pixelsPerMm = std::clamp(std::min(zx, zy), kMinPixelsPerMm, kMaxPixelsPerMm);
}

void fitView(AppState& app) { fitViewToBoard(app.view, app.bench.boardWidth, app.bench.boardDepth); }

bool toolButton(const char* label, bool active, const char* tooltip) {
    if (active) {
        const ImVec4 accent = ImGui::ColorConvertU32ToFloat4(colours::accent);
        ImGui::PushStyleColor(ImGuiCol_Button, accent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accent);
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.08f, 0.09f, 0.11f, 1.0f));
    }
    const bool clicked = ImGui::Button(label);
    if (active) ImGui::PopStyleColor(3);
    delayedTooltip(tooltip);
    ImGui::SameLine();
    return clicked;
}

double zoomButtonStep(double pixelsPerMm, bool zoomIn) {
    return zoomIn ? std::min(pixelsPerMm * 1.25, kMaxPixelsPerMm) : std::max(pixelsPerMm / 1.25, kMinPixelsPerMm);
}

int32_t scaleStepInches(double pixelsPerInch, float uiScale) {
    const double need = 34.0 * uiScale;
    int64_t k = 1;
    // Bounded: at the least zoom a step of a few dozen inches is enough.
    while (double(k) * pixelsPerInch < need && k < (int64_t(1) << 30)) k = (k == 1) ? 2 : (k == 2) ? 6 : k * 2;
    return int32_t(k);
}

std::string scaleNumberText(int64_t inches, bool inchUnits) {
    char buf[32];
    if (inchUnits) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(inches));
    else std::snprintf(buf, sizeof buf, "%.0f", double(inches) * kMmPerInch);
    return buf;
}

std::string zoomPercentText(double pixelsPerMm) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f%%", pixelsPerMm / (96 / kMmPerInch) * 100);
    return buf;
}

std::string elementLabel(const AppState& app, const Element& e) {
    std::string label = e.name;
    if (e.type == Detector) {
        auto it = app.readouts.find(e.id);
        if (it != app.readouts.end()) label += "  " + formatPower(it->second.power);
    }
    if (e.locked) label += "  [locked]";
    return label;
}

void drawBenchCanvas(ImDrawList* dl, const AppState& app, CanvasLayers& layers) {
    const BenchView& v = app.view;
    const ImVec2 cmin(v.canvasX, v.canvasY);
    const ImVec2 cmax(v.canvasX + v.canvasWidth, v.canvasY + v.canvasHeight);
    ImFont* font = app.fonts.small != nullptr ? app.fonts.small : ImGui::GetFont();
    const float fontSize = font->FontSize;

    dl->PushClipRect(cmin, cmax, true);
    // The background fills the whole area drawn, so that the board layer is
    // opaque and still covers the canvas when a pan shifts it.
    auto board = [&](ImDrawList* list, const ScreenArea& area) {
        list->AddRectFilled(ImVec2(area.minX, area.minY), ImVec2(area.maxX, area.maxY), colours::canvasBackground);
        drawBoard(list, app, area, font, fontSize);
    };
    auto rays = [&](ImDrawList* list, const ScreenArea& area) { drawRays(list, app, area); };
    const bool anyRays = app.showRays && !app.traceResult.segments.empty();
    if (layers.enabled) {
        drawCanvasLayers(dl, layers, v, boardLayerContent(app, font), board, anyRays ? rayLayerContent(app) : "",
                         anyRays ? LayerDrawing(rays) : LayerDrawing());
    } else {
        const ScreenArea canvas{cmin.x, cmin.y, cmax.x, cmax.y};
        board(dl, canvas);
        if (anyRays) rays(dl, canvas);
    }

    for (const Element& e : app.bench.elements) {
        int32_t style = 0;
        if (e.id != 0 && e.id == app.selectedId) style |= SymbolSelected;
        if (e.id != 0 && e.id == app.hoveredId) style |= SymbolHovered;
        drawElementSymbol(dl, v, e, style);
    }
    drawOutlinesAndLabels(dl, app, font, fontSize);

    const ImageTexture& logo = app.smallLogoImage;
    if (app.showLogo && logo.texture != 0 && logo.width > 0 && logo.height > 0) {
        const float S = app.uiScale;
        const ImVec2 size(0.85f * S * float(logo.width), 0.85f * S * float(logo.height));
        const ImVec2 br(cmax.x - 14 * S, cmax.y - 12 * S);
        dl->AddImage(ImTextureID(intptr_t(logo.texture)), ImVec2(br.x - size.x, br.y - size.y), br, ImVec2(0, 0),
                     ImVec2(1, 1), colours::logoTint);
    }
    dl->PopClipRect();
}

void benchCanvas(AppState& app) {
    // The window has no background of its own; it gets one here, behind the
    // toolbar, where the canvas does not cover it.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    toolbar(app);
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool canvasShown = avail.x >= 50 && avail.y >= 50;
    dl->ChannelsSetCurrent(0);
    paintWindowBackground(dl, canvasShown ? pos.y : FLT_MAX);
    dl->ChannelsMerge();
    if (!canvasShown) return;
    ImGui::InvisibleButton("canvas", avail,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    const bool hovered = ImGui::IsItemHovered();

    BenchView& v = app.view;
    v.canvasX = pos.x;
    v.canvasY = pos.y;
    v.canvasWidth = avail.x;
    v.canvasHeight = avail.y;
    if (app.fitFramesLeft > 0) {
        --app.fitFramesLeft;
        app.fitRequested = true;
    }
    if (app.fitRequested) {
        fitView(app);
        app.fitRequested = false;
    }

    // A picture drawn again or moved asks for one more frame: the loop's
    // picture comparison cannot see into the layers.
    const CanvasLayers& layers = app.canvasLayers;
    const long long redraws = layers.picture.redraws;
    const ScreenCopy shown = layers.shown;
    drawBenchCanvas(dl, app, app.canvasLayers);
    if (layers.picture.redraws != redraws || layers.shown.x != shown.x || layers.shown.y != shown.y)
        requestFrame(app.redraw);

    // The pointer acts on what was drawn; its overlays go on top, clipped
    // to the canvas and in the small font like the labels.
    canvasPointerStep(app, hovered);
    dl->PushClipRect(ImVec2(v.canvasX, v.canvasY), ImVec2(v.canvasX + v.canvasWidth, v.canvasY + v.canvasHeight), true);
    if (app.fonts.small) ImGui::PushFont(app.fonts.small);
    drawGestureOverlays(dl, app, hovered);
    if (app.fonts.small) ImGui::PopFont();
    dl->PopClipRect();
    writeTestView(app.view, app.canvasLayers);
}
