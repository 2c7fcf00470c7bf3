// Showing and typing lengths and powers: the length parser with its unit
// table, the formatting of lengths and powers, the length field (drag, or
// double-click to type), the label-and-value line, the label table and the
// wavelength swatch.
// Stored lengths are always millimetres; only these helpers convert.
#pragma once

#include <string>

// Result of evaluating a typed length. A value with a unit is already in
// millimetres; a value without one is a plain number in the default unit.
struct LengthParse {
    bool ok = false;       // parsed, nothing but blanks left over, finite
    double value = 0;
    bool hasUnit = false;
};

// Evaluates a typed length such as "1/4 in", "25 mm + 2 in" or "3'".
// defaultFactor converts the default unit to millimetres (25.4 or 1); it
// applies to the unit-less sides of a sum.
LengthParse parseLength(const char* text, double defaultFactor);

// The whole typed-entry rule: parse, scale a unit-less result by the default
// factor. Returns false (and leaves mm alone) when the text is rejected.
bool parseLengthMm(const char* text, double defaultFactor, double& mm);

// Process-wide display unit used by the length field and by the one-argument
// formatters; the frame driver sets it from AppState::inchUnits before the
// panels.
void setLengthUnits(bool inches);
bool lengthUnitsInches();

// Process-wide x (window coordinates) where labelValue starts its values;
// the frame driver sets 150 x uiScale before the panels, a panel with
// another column sets its own.
void setLabelColumn(float x);
float labelColumn();

// "%.3f in" of mm / 25.4, or "%.2f mm".
std::string formatLength(double mm, bool inches);
std::string formatLength(double mm);
// "%.*f in" or "%.*f mm" with the given decimals.
std::string formatLengthDigits(double mm, bool inches, int decimalsIn, int decimalsMm);
std::string formatLengthDigits(double mm, int decimalsIn, int decimalsMm);

// "1.500 W", "0.500 mW", "500.00 µW", "0.50 nW", "0 mW" by magnitude.
std::string formatPower(double mW);

// GUI pieces (need a current ImGui window).

// A length shown in the current unit. Drag to change; double-click or
// Ctrl+click to type (Enter accepts, Escape keeps the old value). Returns
// true in the frame the value changed. label is a GUI id, usually "##...".
bool lengthField(const char* label, double& valueMm, double minMm, double maxMm,
                 int decimalsIn, int decimalsMm, double stepMm);

// Label text, then the printf-formatted value at the label column.
void labelValue(const char* label, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Label rows as a two-column table, the GUI library's way to keep a label
// column: the values start at labelColumnX (window coordinates) and fill
// the rest of the line. Call endLabelTable only after a true begin.
bool beginLabelTable(const char* id, float labelColumnX);
void endLabelTable();
// A new row: the label in the first column, then the second column with the
// next item's width set to fill it.
void labelCell(const char* label);

// A small square swatch in the colour of a wavelength; does nothing on click.
void wavelengthSwatch(double wavelengthNm);
