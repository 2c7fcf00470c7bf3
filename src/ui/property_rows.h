// The rows of the properties panel: a plain-text label with an optional
// tooltip, then one widget from the label column to the end of the line.
// Each row's widget is "##v" inside an id scope named after the label, so
// rows with equal widgets stay apart; each returns true when its value
// changed in this frame. Ranges are always enforced, typed input included.
//
// The drag fields keep the GUI library's typed mode (double-click or
// Ctrl+click, Tab to the next field, Enter to finish), except that Escape
// brings back the exact value from before the edit: the library itself
// restores its text, which is rounded to the field's format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool checkRow(const char* label, bool& value, const char* tooltip = nullptr);
bool dragRow(const char* label, double& value, float speed, double min, double max, const char* format,
             const char* tooltip = nullptr);
// Speed 0.25 per pixel, "%d".
bool intRow(const char* label, int32_t& value, int32_t min, int32_t max, const char* tooltip = nullptr);
// The length field (shown in the chosen unit, typed with units).
bool lengthRow(const char* label, double& mm, double min, double max, const char* tooltip, int decimalsIn,
               int decimalsMm, double step);
// A fraction shown as 0..100 %.
bool percentRow(const char* label, double& fraction, const char* tooltip = nullptr);
// A drop-down; index is written only when the choice changes.
bool comboRow(const char* label, int32_t& index, const char* const* items, int count, const char* tooltip = nullptr);

// Pieces for rows built by hand.

// The label (tooltip after the hover delay), then the cursor at the label
// column on the same line.
void rowLabel(const char* label, const char* tooltip = nullptr);
// Drag fields at the current item width, with the range always enforced and
// the exact Escape. id is a GUI id such as "##piston".
bool dragDouble(const char* id, double& value, float speed, double min, double max, const char* format);
bool dragInt(const char* id, int32_t& value, float speed, int32_t min, int32_t max, const char* format);
// A drop-down list at the current item width with `current` highlighted
// (-1: none); returns the index chosen in this frame, or -1. The list is
// noted under noteAs (default: id), each entry under its text.
int comboList(const char* id, const char* preview, const char* const* items, int count, int current,
              const char* noteAs = nullptr);

// Where the panel's controls were drawn, for tests and tools that work the
// panel as a user would (pointer and keys). While a log is set, every row
// and every noted control appends its name, GUI id and rectangle (screen
// pixels); nothing is recorded otherwise.
struct DrawnControl {
    std::string name;
    uint32_t id = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
void setControlLog(std::vector<DrawnControl>* log);
// Records the last item drawn under this name.
void noteControl(const char* name);
