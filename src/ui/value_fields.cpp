// Length parsing and formatting, the length field and the small read-only
// value widgets shared by every panel.
//
// Contents: the unit table; the recursive-descent length parser (Parser);
// parseLength and parseLengthMm; the process-wide unit and label column;
// length and power formatting; then the widgets: lengthField with its typed
// mode, labelValue, the label table and wavelengthSwatch.
#include "ui/value_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "model/units.h"
#include "optics/spectrum.h"
#include "ui/hover_tooltip.h"

namespace {

bool gInchUnits = true;
float gLabelColumn = 150.0f;

struct UnitEntry {
    const char* text;
    double factor;
};

// Searched in order: the first entry whose letters match wins, so the long
// spellings come before their prefixes and "mm" before "m".
constexpr UnitEntry kUnits[] = {
    {"inches", kMmPerInch}, {"inch", kMmPerInch}, {"in", kMmPerInch}, {"\"", kMmPerInch},
    {"feet", 304.8},  {"foot", 304.8}, {"ft", 304.8},        {"'", 304.8},
    {"mm", 1.0},      {"cm", 10.0},    {"um", 0.001},        {"\xC2\xB5m", 0.001},
    {"micron", 0.001}, {"m", 1000.0},
};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

struct Value {
    double v = 0;
    bool unit = false;
};

// Recursive-descent evaluator. An error clears ok but parsing goes on, so
// the caller only ever sees "rejected"; nesting is bounded so hostile text
// cannot exhaust the stack.
struct Parser {
    const char* s;
    double defaultFactor;
    bool ok = true;
    int depth = 0;
    static constexpr int kMaxDepth = 64;

    void skipBlanks() {
        while (*s == ' ' || *s == '\t') ++s;
    }

    // Length of the unit word at p, or 0; sets factor.
    static size_t matchUnit(const char* p, double& factor) {
        for (const UnitEntry& u : kUnits) {
            size_t n = std::strlen(u.text);
            size_t i = 0;
            while (i < n && p[i] != '\0' && lowerAscii(p[i]) == u.text[i]) ++i;
            if (i != n) continue;
            if (isAsciiLetter(u.text[n - 1]) && isAsciiLetter(p[n])) continue;
            factor = u.factor;
            return n;
        }
        return 0;
    }

    Value number() {
        // A plain decimal: digits, optional fraction, optional exponent.
        // Scanned here so strtod never sees "inf", "nan" or hex forms.
        const char* p = s;
        bool digits = false;
        while (*p >= '0' && *p <= '9') { ++p; digits = true; }
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') { ++p; digits = true; }
        }
        if (!digits) {
            ok = false;
            return {};
        }
        if (*p == 'e' || *p == 'E') {
            const char* q = p + 1;
            if (*q == '+' || *q == '-') ++q;
            if (*q >= '0' && *q <= '9') {
                while (*q >= '0' && *q <= '9') ++q;
                p = q;
            }
        }
        char buf[128];
        size_t n = size_t(p - s);
        if (n >= sizeof(buf)) {
            ok = false;
            s = p;
            return {};
        }
        std::memcpy(buf, s, n);
        buf[n] = '\0';
        s = p;
        return {std::strtod(buf, nullptr), false};
    }

    Value factor() {
        if (++depth > kMaxDepth) {
            ok = false;
            s += std::strlen(s);
            --depth;
            return {};
        }
        skipBlanks();
        Value r;
        if (*s == '+') {
            ++s;
            r = factor();
        } else if (*s == '-') {
            ++s;
            r = factor();
            r.v = -r.v;
        } else if (*s == '(') {
            ++s;
            r = expression();
            skipBlanks();
            if (*s == ')') ++s;
            else ok = false;
        } else {
            r = number();
        }
        // A unit word belongs to this factor only when a product or quotient
        // follows it ("2 in * 3"); otherwise it is left for the whole term.
        skipBlanks();
        double f = 1;
        size_t n = matchUnit(s, f);
        if (n > 0) {
            const char* after = s + n;
            while (*after == ' ' || *after == '\t') ++after;
            if (*after == '*' || *after == '/') {
                if (r.unit) ok = false;
                r.v *= f;
                r.unit = true;
                s += n;
            }
        }
        --depth;
        return r;
    }

    Value term() {
        Value a = factor();
        for (;;) {
            skipBlanks();
            if (*s == '*') {
                ++s;
                Value b = factor();
                if (a.unit && b.unit) ok = false;
                a.v *= b.v;
                a.unit = a.unit || b.unit;
            } else if (*s == '/') {
                ++s;
                Value b = factor();
                if (b.v == 0) {
                    ok = false;
                    break;
                }
                if (b.unit && !a.unit) ok = false;
                a.v /= b.v;
                a.unit = a.unit && !b.unit;
            } else {
                break;
            }
        }
        skipBlanks();
        double f = 1;
        size_t n = matchUnit(s, f);
        if (n > 0) {
            if (a.unit) ok = false;
            a.v *= f;
            a.unit = true;
            s += n;
        }
        return a;
    }

    Value expression() {
        Value a = term();
        for (;;) {
            skipBlanks();
            char op = *s;
            if (op != '+' && op != '-') break;
            ++s;
            Value b = term();
            if (!a.unit) a.v *= defaultFactor;
            if (!b.unit) b.v *= defaultFactor;
            a.v = (op == '+') ? a.v + b.v : a.v - b.v;
            a.unit = true;
        }
        return a;
    }
};

}  // namespace

LengthParse parseLength(const char* text, double defaultFactor) {
    LengthParse out;
    if (text == nullptr) return out;
    Parser p{text, defaultFactor};
    Value v = p.expression();
    p.skipBlanks();
    out.value = v.v;
    out.hasUnit = v.unit;
    out.ok = p.ok && *p.s == '\0' && std::isfinite(v.v);
    return out;
}

bool parseLengthMm(const char* text, double defaultFactor, double& mm) {
    LengthParse r = parseLength(text, defaultFactor);
    if (!r.ok) return false;
    double v = r.hasUnit ? r.value : r.value * defaultFactor;
    if (!std::isfinite(v)) return false;
    mm = v;
    return true;
}

void setLengthUnits(bool inches) { gInchUnits = inches; }
bool lengthUnitsInches() { return gInchUnits; }
void setLabelColumn(float x) { gLabelColumn = x; }
float labelColumn() { return gLabelColumn; }

std::string formatLengthDigits(double mm, bool inches, int decimalsIn, int decimalsMm) {
    char buf[64];
    if (inches) std::snprintf(buf, sizeof buf, "%.*f in", decimalsIn, mm / kMmPerInch);
    else std::snprintf(buf, sizeof buf, "%.*f mm", decimalsMm, mm);
    // A value that rounds to zero shows no minus sign ("-0.000 in" reads as
    // a real offset).
    const char* digits = buf + 1;
    while (*digits == '0' || *digits == '.') digits++;
    if (buf[0] == '-' && *digits == ' ') return buf + 1;
    return buf;
}

std::string formatLengthDigits(double mm, int decimalsIn, int decimalsMm) {
    return formatLengthDigits(mm, gInchUnits, decimalsIn, decimalsMm);
}

std::string formatLength(double mm, bool inches) { return formatLengthDigits(mm, inches, 3, 2); }
std::string formatLength(double mm) { return formatLength(mm, gInchUnits); }

std::string formatPower(double mW) {
    char buf[64];
    double a = std::fabs(mW);
    if (a >= 1000) std::snprintf(buf, sizeof buf, "%.3f W", mW / 1000);
    else if (a >= 1) std::snprintf(buf, sizeof buf, "%.3f mW", mW);
    else if (a >= 0.001) std::snprintf(buf, sizeof buf, "%.2f \xC2\xB5W", mW * 1000);
    else if (a > 0) std::snprintf(buf, sizeof buf, "%.2f nW", mW * 1e6);
    else if (a == 0) std::snprintf(buf, sizeof buf, "0 mW");
    else std::snprintf(buf, sizeof buf, "%g mW", mW);  // not a number
    return buf;
}

// ---------------------------------------------------------------- widgets

namespace {

// Only one length field can be in typed mode at a time.
struct TypedEntry {
    ImGuiID id = 0;
    int frames = 0;
    char buffer[96] = {};
};
TypedEntry gTyped;

// Typed mode starts with the value as the field shows it (1.000 in).
void startTyping(ImGuiID id, const char* format, double displayValue) {
    gTyped.id = id;
    gTyped.frames = 0;
    std::snprintf(gTyped.buffer, sizeof gTyped.buffer, format, displayValue);
}

// The text field of typed mode; true in the frame an accepted text is stored.
bool typedEntry(const char* label, double& valueMm, double minMm, double maxMm, double unitFactor) {
    ImGui::PushID("typed");
    // Active at once, as a field reached with Tab is, so that keys typed
    // right after the click or the Tab reach it.
    if (gTyped.frames == 0) GImGui->NavActivateInputId = ImGui::GetID(label);
    ImGui::InputText(label, gTyped.buffer, sizeof gTyped.buffer, ImGuiInputTextFlags_AutoSelectAll);
    bool stored = false;
    if (ImGui::IsItemDeactivated()) {
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        gTyped.id = 0;
        double mm = 0;
        if (!escape && parseLengthMm(gTyped.buffer, unitFactor, mm)) {
            valueMm = std::clamp(mm, minMm, maxMm);
            stored = true;
        }
    } else if (!ImGui::IsItemActive() && gTyped.frames >= 4) {
        gTyped.id = 0;  // focus never arrived or was lost
    }
    ++gTyped.frames;
    ImGui::PopID();
    return stored;
}

}  // namespace

bool lengthField(const char* label, double& valueMm, double minMm, double maxMm,
                 int decimalsIn, int decimalsMm, double stepMm) {
    const bool inches = gInchUnits;
    const double f = inches ? kMmPerInch : 1.0;
    const ImGuiID id = ImGui::GetID(label);
    double disp = valueMm / f;
    char format[32];
    std::snprintf(format, sizeof format, "%%.%df %s", inches ? decimalsIn : decimalsMm, inches ? "in" : "mm");

    // Reached with Tab: typed mode in this very frame.
    if (gTyped.id != id && GImGui->NavActivateInputId == id) startTyping(id, format, disp);
    if (gTyped.id != 0 && gTyped.id == id) return typedEntry(label, valueMm, minMm, maxMm, f);

    const double lo = minMm / f;
    const double hi = maxMm / f;
    const float speed = float(std::max(stepMm, 0.002 * std::fabs(valueMm)) / f);
    // The library's own typed mode is off (it knows no units), but the field
    // stays a Tab stop.
    ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);
    const bool changed = ImGui::DragScalar(label, ImGuiDataType_Double, &disp, speed, &lo, &hi, format,
                                           ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
    ImGui::PopItemFlag();
    if (changed) valueMm = disp * f;

    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsItemHovered() && (ImGui::IsMouseDoubleClicked(0) || (ImGui::IsMouseClicked(0) && io.KeyCtrl))) {
        startTyping(id, format, disp);
        ImGui::ClearActiveID();
        return false;
    }
    if (!ImGui::IsItemActive() && ImGui::IsItemHovered() && hoveredLongEnough()) {
        ImGui::SetTooltip(
            "Drag to change.  Double-click to type a value;\nunits are optional: 25 mm, 1.5 in, 1/4 in, 2.5 cm");
    }
    return changed;
}

void labelValue(const char* label, const char* format, ...) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine(gLabelColumn);
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    ImGui::TextUnformatted(buf);
}

bool beginLabelTable(const char* id, float labelColumnX) {
    // Without borders the table starts at the cursor and puts twice the cell
    // padding between its columns.
    const float labelWidth = labelColumnX - ImGui::GetCursorPosX() - 2 * ImGui::GetStyle().CellPadding.x;
    if (!ImGui::BeginTable(id, 2)) return false;
    ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, std::max(labelWidth, 1.0f));
    ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

void endLabelTable() { ImGui::EndTable(); }

void labelCell(const char* label) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
}

void wavelengthSwatch(double wavelengthNm) {
    const Rgb c = wavelengthColor(wavelengthNm);
    const float side = ImGui::GetFrameHeight() * 0.6f;
    ImGui::ColorButton("##sw", ImVec4(c.r, c.g, c.b, 1.0f),
                       ImGuiColorEditFlags_NoBorder | ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoDragDrop,
                       ImVec2(side, side));
}
