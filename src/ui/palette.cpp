// Every tile builds, normalizes and draws a fresh icon element each frame;
// nothing is cached (25 small symbols).
#include "ui/palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include <imgui.h>

#include "model/catalogue.h"
#include "model/normalize.h"
#include "model/units.h"
#include "optics/geometry.h"
#include "ui/colours.h"
#include "ui/element_symbols.h"
#include "ui/text_fit.h"

namespace {

struct TileColours {
    ImU32 fill, outline;
    float width;
};

// Armed is tested before hovered, so the armed tile keeps its accent under the pointer.
TileColours tileColours(bool armed, bool hovered) {
    if (armed) return {colours::rgba(0x403224FF), colours::accent, 1.6f};
    if (hovered) return {colours::rgba(0x343D4CFF), colours::rgba(0x6E7A8EFF), 1.0f};
    return {colours::rgba(0x262D38FF), colours::rgba(0x384150FF), 1.0f};
}

// Sizes in mm, chosen for strong curvature at one common diameter. The radii set here all exceed
// the half diameter of 12.7, so the arcs reach the rim. In the biconvex case each surface bulges
// about 3.6 at radius 24, which leaves some 0.7 of edge out of the thickness of 8.
void lensIcon(Element& e) {
    e.size = 25.4;
    switch (e.lShape) {
    case LensBiconvex: e.r1 = e.r2 = 24, e.thickness = 8; break;
    case LensBiconcave: e.r1 = e.r2 = 22, e.thickness = 2.5; break;
    case LensPlanoConvex: e.r1 = 17, e.thickness = 7; break;
    case LensPlanoConcave: e.r1 = 17, e.thickness = 2.5; break;
    default: e.r1 = 15, e.r2 = 30, e.thickness = 4; break;  // meniscus
    }
}

// The tile's icon with its name under it, clipped to the tile.
void tileIcon(ImDrawList* dl, int index, ImVec2 min, const PaletteGrid& g, float fontSize, float S) {
    const Element icon = paletteIconElement(index);
    // The view gets the tile's height less the label's line: at scale 1 with a 13 px font, 66 - 13
    // - 6 leaves 47 px for the symbol.
    const BenchView view = paletteIconView(icon, min.x, min.y, g.tileWidth, g.tileHeight - fontSize - 6 * S, S);
    dl->PushClipRect(min, ImVec2(min.x + g.tileWidth, min.y + g.tileHeight), true);
    drawElementSymbol(dl, view, icon, SymbolIcon);
    dl->PopClipRect();
}

// A label wider than its tile ("Plano-concave" in a 70 px tile) would run
// into the next tile: it is drawn smaller, down to three quarters of the
// font's size, and only past that cut with an ellipsis.
void tileLabel(ImDrawList* dl, const char* label, ImVec2 min, const PaletteGrid& g, ImFont* font, bool armed,
               float S) {
    const float room = g.tileWidth - 4 * S;
    float size = font->FontSize;
    std::string text = label;
    float width = font->CalcTextSizeA(size, FLT_MAX, 0, label).x;
    if (width > room) {
        // With 66 px of room and a 13 px font, a label 80 px wide is drawn at 10.7 px. One 100 px
        // wide would need 8.6 px, so it stops at 9.75 px and is left to the cut below.
        size = std::max(0.75f * size, size * room / width);
        // Captures size by reference and so measures at the reduced size; size must be final
        // before the text is fitted.
        const auto widthAt = [&](std::string_view t) {
            return font->CalcTextSizeA(size, FLT_MAX, 0, t.data(), t.data() + t.size()).x;
        };
        text = fitTextEnd(text, room, widthAt);
        // Measured again because the centring below needs the width of the text as it is now
        // drawn.
        width = widthAt(text);
    }
    // Centred on the line a full-size label takes, so the labels stay level.
    const ImVec2 at(min.x + (g.tileWidth - width) / 2,
                    min.y + g.tileHeight - 4 * S - size - (font->FontSize - size) / 2);
    dl->AddText(font, size, at, armed ? colours::accent : colours::bannerText, text.c_str());
}

void tileTooltip(int index) {
    ImGui::BeginTooltip();
    // Describes a newly created catalogue element, not the icon's element, whose sizes are altered
    // for display.
    ImGui::TextUnformatted(describeElement(createElement(index)).c_str());
    ImGui::TextUnformatted(kPaletteTooltipHint);
    ImGui::EndTooltip();
}

// One tile: the button, its plate, icon and label, and its tooltip.
void tile(AppState& app, int index, const PaletteGrid& g, ImFont* font) {
    const float S = app.uiScale;
    // The button's label is the same in all tiles, so the pushed index is what keeps their IDs
    // apart.
    ImGui::PushID(index);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("p", ImVec2(g.tileWidth, g.tileHeight))) {
        // Pressing the armed tile gives -1, which means nothing is being placed. Either way the
        // tool returns to Select, so a running Measure tool is left as well.
        app.placingType = app.placingType == index ? -1 : index;
        app.activeTool = CanvasTool::Select;
    }
    const bool hovered = ImGui::IsItemHovered();
    // Read after the press has been handled, so the tile changes its colours in the same frame.
    const bool armed = app.placingType == index;
    const TileColours c = tileColours(armed, hovered);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + g.tileWidth, min.y + g.tileHeight);
    dl->AddRectFilled(min, max, c.fill, 5 * S);
    dl->AddRect(min, max, c.outline, 5 * S, 0, c.width);
    tileIcon(dl, index, min, g, font->FontSize, S);
    tileLabel(dl, elementCatalogue()[size_t(index)].label, min, g, font, armed, S);
    if (hovered) tileTooltip(index);  // at once: the hint is what a newcomer needs
    ImGui::PopID();
}

}  // namespace

PaletteGrid paletteGrid(float availableWidth, float S) {
    PaletteGrid g;
    g.gap = 6 * S;
    // A column takes a 66 px tile plus a 6 px gap, and the last one has no gap, hence the gap
    // added to the width. At scale 1, 300 px gives 306 / 72, so 4 columns, and the tiles are (300
    // - 18) / 4 = 70.5, cut to 70 px. Below 138 px the two columns remain and the tiles get
    // narrower than 66.
    g.columns = std::max(2, int(std::floor((availableWidth + g.gap) / (72 * S))));
    g.tileWidth = std::floor((availableWidth - float(g.columns - 1) * g.gap) / float(g.columns));
    g.tileHeight = 66 * S;
    return g;
}

Element paletteIconElement(int index) {
    Element e = createElement(index);
    // paletteIconView centres on the body as if the element stood at the origin, so the position
    // must be zero.
    e.x = e.y = 0;
    if (e.type == Lens) lensIcon(e);
    if (e.type == Mirror && e.mShape != MirrorFlat) e.roc = e.mShape == MirrorSpherical ? 20 : 15;
    if (e.type == Source && e.srcKind == SourcePoint) e.spreadDeg = 60;
    if (e.type == Source && e.srcKind == SourceLaser) e.size = 3;
    if (e.type == Detector) e.angle = 180;
    // Comes after the overrides, so that it works on the values the icon will really be drawn
    // with.
    normalizeElement(e);
    return e;
}

BenchView paletteIconView(const Element& icon, float x, float y, float width, float height, float S) {
    double uMin = 0, uMax = 0, halfWidth = 0;
    bodyExtent(icon, uMin, uMax, halfWidth);
    const bool pointSource = icon.type == Source && icon.srcKind == SourcePoint;
    // E is the half extent in mm that must fit, the larger of the body's two directions, so the
    // scale also holds for a turned icon. A point source uses a fixed 12 instead of its body. For
    // E = 12.7 in a 70 x 47 area at scale 1, the result is (23.5 - 5) / 12.7, about 1.46 px per
    // mm.
    const double E = pointSource ? 12 : std::max(halfWidth, (uMax - uMin) / 2);
    BenchView v;
    v.canvasX = x;
    v.canvasY = y;
    v.canvasWidth = width;
    v.canvasHeight = height;
    v.pixelsPerMm = (std::min(width, height) / 2 - 5 * S) / E;
    const double theta = icon.angle * kDegToRad, mid = (uMin + uMax) / 2;
    // The body need not be symmetric about the element's position, so the middle of its axial
    // range is turned by the element's angle and becomes the view's centre.
    v.centreX = std::cos(theta) * mid;
    v.centreY = std::sin(theta) * mid;
    return v;
}

void elementsPalette(AppState& app) {
    const float S = app.uiScale;
    const PaletteGrid g = paletteGrid(ImGui::GetContentRegionAvail().x, S);
    ImFont* small = app.fonts.small ? app.fonts.small : ImGui::GetFont();
    const auto& catalogue = elementCatalogue();
    int counter = 0;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        // Names are compared with the previous entry only, so a group's entries must stand
        // together in the catalogue or its heading appears again. The test for i == 0 comes first
        // because entry i - 1 does not exist there.
        const bool newGroup = i == 0 || std::strcmp(catalogue[i].group, catalogue[i - 1].group) != 0;
        if (newGroup) {
            if (i > 0) ImGui::Dummy(ImVec2(0, 4 * S));
            ImGui::PushFont(small);
            ImGui::TextUnformatted(catalogue[i].group);
            ImGui::PopFont();
            counter = 0;
        } else if (counter > 0) {
            // Stays on the row while counter is above 0. With 4 columns the fifth tile of a group
            // finds counter back at 0 and starts a new row; resetting it at a heading does the
            // same for a new group.
            ImGui::SameLine(0, g.gap);
        }
        tile(app, int(i), g, small);
        counter = (counter + 1) % g.columns;
    }
}
