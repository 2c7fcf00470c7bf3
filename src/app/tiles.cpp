// Tiles instead of docking (the GUI library here has none). Shares rather
// than pixel sizes are kept so the layout follows window resizes.
#include "app/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/style_values.h"

namespace {

// Zero is excluded because it marks a share that is not set; NaN and infinity can come from a
// damaged file.
bool validShare(float v) { return std::isfinite(v) && v > 0 && v < 1; }

// The GUI library skips the lines of an entry for which this returns null. The 1 is just a
// non-null mark: settingsLine ignores it and takes the app state from UserData.
void* settingsOpen(ImGuiContext*, ImGuiSettingsHandler*, const char* name) {
    return std::strcmp(name, "Tiles") == 0 ? reinterpret_cast<void*>(1) : nullptr;
}

void settingsLine(ImGuiContext*, ImGuiSettingsHandler* handler, void*, const char* line) {
    AppState& app = *static_cast<AppState*>(handler->UserData);
    float v = 0;
    // A damaged value leaves the share unset, so the default applies.
    if (std::sscanf(line, "Left=%f", &v) == 1) app.layoutLeft = validShare(v) ? v : 0;
    else if (std::sscanf(line, "Right=%f", &v) == 1) app.layoutRight = validShare(v) ? v : 0;
    else if (std::sscanf(line, "Bottom=%f", &v) == 1) app.layoutBottom = validShare(v) ? v : 0;
}

void settingsWrite(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    const AppState& app = *static_cast<const AppState*>(handler->UserData);
    // Writes all three shares or nothing, since a partly valid set would be replaced by the
    // defaults on the next start anyway.
    if (!validShare(app.layoutLeft) || !validShare(app.layoutRight) || !validShare(app.layoutBottom)) return;
    out->appendf("[%s][Tiles]\n", handler->TypeName);
    out->appendf("Left=%.6f\nRight=%.6f\nBottom=%.6f\n\n", app.layoutLeft, app.layoutRight, app.layoutBottom);
}

// One unset or damaged share is enough for layoutTiles to reset all three.
bool sharesSettled(const AppState& app) {
    return validShare(app.layoutLeft) && validShare(app.layoutRight) && validShare(app.layoutBottom);
}

}  // namespace

// The columns aim at 262 and 370 px times the scale, and the caps hold them back in a narrow
// window. At scale 1, a width of 1600 gives 262 / 1600 = 0.164 and 370 / 1338 = 0.277; a width of
// 600 would give 0.437 and 1.09, cut to 0.3 and 0.45.
LayoutRatios defaultLayoutRatios(float workWidth, float s) {
    const float w = std::max(workWidth, 600.0f);
    LayoutRatios r;
    r.left = std::min(262 * s / w, 0.3f);
    r.right = std::min(370 * s / (w - 262 * s), 0.45f);
    r.bottom = 0.3f;
    return r;
}

// Left, right and bottom are rounded down, and centre and top take the remainder, so the tiles and
// gaps fill the area exactly. For 1000 by 800 with gap 4 and shares 0.25, 0.4 and 0.3, 992 px of
// width split into 248, 447 and 297, and 796 px of height into 558 and 238. The centre starts at
// 252 and the right column at 703, ending at 1000.
TileLayout computeTiles(const TileRect& area, const LayoutRatios& r, float gap) {
    TileLayout t;
    // An area smaller than its gaps gives tiles of size zero, not negative ones.
    const float widthForTiles = std::max(0.0f, area.w - 2 * gap);
    const float leftW = std::floor(widthForTiles * r.left);
    const float rest = widthForTiles - leftW;
    const float rightW = std::floor(rest * r.right);
    const float centreW = rest - rightW;
    const float heightForTiles = std::max(0.0f, area.h - gap);
    const float bottomH = std::floor(heightForTiles * r.bottom);
    const float topH = heightForTiles - bottomH;

    t.left = {area.x, area.y, leftW, area.h};
    t.centre = {area.x + leftW + gap, area.y, centreW, area.h};
    const float rightX = t.centre.x + centreW + gap;
    t.rightTop = {rightX, area.y, rightW, topH};
    t.rightBottom = {rightX, area.y + topH + gap, rightW, bottomH};
    return t;
}

void installLayoutSettings(AppState& app) {
    ImGuiSettingsHandler handler;
    handler.TypeName = "Lumestack";
    // The settings reader finds a handler by this hash of the type name in the file, so both names
    // must be the same.
    handler.TypeHash = ImHashStr("Lumestack");
    handler.ReadOpenFn = settingsOpen;
    handler.ReadLineFn = settingsLine;
    handler.WriteAllFn = settingsWrite;
    handler.UserData = &app;
    // The list keeps a copy of the handler, so the local one may go. The library loads the file in
    // its first NewFrame, and a handler added later would miss it.
    GImGui->SettingsHandlers.push_back(handler);
}

TileLayout layoutTiles(AppState& app) {
    ImGuiViewportP* viewport = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport());
    // The rectangle being built in this frame already leaves out the bars drawn so far; the
    // viewport's public work area still reflects the frame before.
    const ImRect work = viewport->GetBuildWorkRect();
    const TileRect area{work.Min.x, work.Min.y, std::max(0.0f, work.GetWidth()), std::max(0.0f, work.GetHeight())};
    const float s = app.uiScale;

    if (app.resetLayoutRequested || !sharesSettled(app)) {
        app.resetLayoutRequested = false;
        const LayoutRatios d = defaultLayoutRatios(area.w, s);
        app.layoutLeft = d.left;
        app.layoutRight = d.right;
        app.layoutBottom = d.bottom;
        app.fitFramesLeft = 4;
        // The library cannot see changes to the app's own fields, so it has to be told that the
        // settings file needs saving.
        ImGui::MarkIniSettingsDirty();
    }

    // A whole number of pixels, and at least one, keeps a border between the tiles to draw and to
    // grab.
    const float gap = std::max(1.0f, std::round(extraStyle().dockingSeparatorSize));
    LayoutRatios r{app.layoutLeft, app.layoutRight, app.layoutBottom};
    TileLayout t = computeTiles(area, r, gap);

    // The borders live in a window behind the panels, which leave them free.
    ImGui::SetNextWindowPos(ImVec2(area.x, area.y));
    ImGui::SetNextWindowSize(ImVec2(area.w, area.h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetColorU32(ImGuiCol_Border));
    // No background: the splitters below paint the gaps between the tiles in
    // the border colour themselves, and a window-sized fill behind the tiles
    // would cost a third of every frame on a software renderer.
    const ImGuiWindowFlags hostFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                       ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoScrollWithMouse |
                                       ImGuiWindowFlags_NoBackground;
    ImGui::Begin("##tiles", nullptr, hostFlags);
    // Windows that never come to the front are created at the back, so the
    // panels made later would end up behind this one.
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    // In a small window the minimum shrinks to a quarter of the shorter side, so two neighbours
    // can both have it: 200 by 160 at scale 1 gives 40 instead of 60.
    const float minSize = std::min(60 * s, 0.25f * std::min(area.w, area.h));
    const float hoverExtend = 3 * s;
    bool changed = false;

    float leftW = t.left.w, centreW = t.centre.w;
    const ImRect leftBar(ImVec2(t.left.x + t.left.w, area.y), ImVec2(t.centre.x, area.y + area.h));
    // The splitter moves pixels from one size to the other and reports true for as long as it is
    // held. The comparison after it keeps a motionless hold from counting as a change.
    if (ImGui::SplitterBehavior(leftBar, ImGui::GetID("##leftBorder"), ImGuiAxis_X, &leftW, &centreW, minSize,
                                minSize, hoverExtend) &&
        leftW != t.left.w) {
        // The right share is relative to what the left column leaves, so it must be worked out
        // anew to keep the right column's width. Dragging 248, 447, 297 by 52 px gives 300, 395,
        // 297: left becomes 300 / 992 = 0.302 and right 297 / 692 = 0.429.
        const float widthForTiles = leftW + centreW + t.rightTop.w;
        if (widthForTiles > 0) {
            r.left = leftW / widthForTiles;
            r.right = t.rightTop.w / (widthForTiles - leftW);
            changed = true;
        }
    }

    float centreW2 = t.centre.w, rightW = t.rightTop.w;
    const ImRect rightBar(ImVec2(t.centre.x + t.centre.w, area.y), ImVec2(t.rightTop.x, area.y + area.h));
    if (ImGui::SplitterBehavior(rightBar, ImGui::GetID("##rightBorder"), ImGuiAxis_X, &centreW2, &rightW, minSize,
                                minSize, hoverExtend) &&
        rightW != t.rightTop.w) {
        // This border trades width between centre and right alone, so the left share stays as it
        // is.
        const float rest = centreW2 + rightW;
        if (rest > 0) {
            r.right = rightW / rest;
            changed = true;
        }
    }

    float topH = t.rightTop.h, bottomH = t.rightBottom.h;
    const ImRect bottomBar(ImVec2(t.rightTop.x, t.rightTop.y + t.rightTop.h),
                           ImVec2(t.rightTop.x + t.rightTop.w, t.rightBottom.y));
    if (ImGui::SplitterBehavior(bottomBar, ImGui::GetID("##bottomBorder"), ImGuiAxis_Y, &topH, &bottomH, minSize,
                                minSize, hoverExtend) &&
        bottomH != t.rightBottom.h) {
        const float column = topH + bottomH;
        if (column > 0) {
            r.bottom = bottomH / column;
            changed = true;
        }
    }
    ImGui::End();

    // A share of 0 or 1 is not stored, because the next frame would take it for unset and reset
    // the whole layout. The tiles are computed again so that the panels follow the drag in this
    // same frame.
    if (changed && validShare(r.left) && validShare(r.right) && validShare(r.bottom)) {
        app.layoutLeft = r.left;
        app.layoutRight = r.right;
        app.layoutBottom = r.bottom;
        ImGui::MarkIniSettingsDirty();
        t = computeTiles(area, r, gap);
    }
    return t;
}
