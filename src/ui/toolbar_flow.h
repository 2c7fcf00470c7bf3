// A toolbar that wraps: groups of items stay on the current row while they
// fit and move to the start of the next row when they do not, so that every
// control stays reachable in a narrow window. Items follow each other with
// SameLine, as in a one-row toolbar.
#pragma once

#include <initializer_list>

struct ToolbarFlow {
    float left = 0;     // where rows start, window x
    float right = 0;    // where they must end, window x
    bool started = false;
};

// A flow for rows from `left` to `right` (window coordinates); the cursor
// is expected at the start of the first row.
ToolbarFlow beginToolbarFlow(float left, float right);

// Places the cursor for the next group, `width` wide. A group that is not
// the first of its row is preceded by a separator when `separated`. Returns
// whether that separator is to be drawn (never at the start of a row).
bool toolbarGroup(ToolbarFlow& flow, float width, bool separated);

// Widths of items and of a group of them, as the GUI library lays them out
// with the current style and font.
float buttonWidth(const char* label);
float checkboxWidth(const char* label);
float textWidth(const char* text);
float groupWidth(std::initializer_list<float> items);
