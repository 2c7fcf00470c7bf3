// The schematic symbol of every element type, drawn in the element's own
// frame. A geometry step turns an element into screen-space primitives (so
// tests can look at them); the draw step hands them to an ImDrawList.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "model/element.h"
#include "ui/bench_view.h"

// Style bits of a symbol.
enum SymbolStyle : int32_t {
    SymbolSelected = 1,  // mirror focus marker, lens nodal and focal markers
    SymbolHovered = 2,   // passed by the canvas; the symbol does not change
    SymbolIcon = 4,      // palette tile: thinner lines, fixed badge, no lens markers
    SymbolGhost = 8,     // placement preview: alpha x 0.55
};

enum class SymbolPrimKind : int32_t {
    Polyline,  // open, or closed when `closed`
    Polygon,   // filled convex polygon
    Circle,    // stroked circle around points[first]
    Disc,      // filled circle around points[first]
};

struct SymbolPrim {
    SymbolPrimKind kind = SymbolPrimKind::Polyline;
    ImU32 colour = 0;
    float width = 1;
    int32_t first = 0;  // into SymbolGeometry::points
    int32_t count = 0;
    bool closed = false;
    float radius = 0;
    int32_t segments = 0;
};

// Screen-space primitives of one or more symbols, in drawing order. Reused
// from frame to frame so drawing does not allocate once it has grown.
struct SymbolGeometry {
    std::vector<ImVec2> points;
    std::vector<SymbolPrim> prims;
};

void clearSymbolGeometry(SymbolGeometry& g);

// The colour with its alpha multiplied by factor.
ImU32 withAlpha(ImU32 colour, float factor);
// wavelengthColor of the wavelength with the given alpha, packed.
ImU32 wavelengthColour32(double wavelength, float alpha);

// Appends the symbol of the element (style: SymbolStyle bits).
void buildElementSymbol(SymbolGeometry& out, const BenchView& view, const Element& element, int32_t style);
// Appends a focus cross: two 1.3 px lines of half-length s around a point.
void focusMark(SymbolGeometry& out, ImVec2 point, float s, ImU32 colour);

void drawSymbolGeometry(ImDrawList* drawList, const SymbolGeometry& g);

// Builds and draws the element's symbol.
void drawElementSymbol(ImDrawList* drawList, const BenchView& view, const Element& element, int32_t style);
