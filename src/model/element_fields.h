// The element's fields as one list: each layout-file key with the kind of
// its value and the member it binds, in the file's fixed key order. The
// layout reader and writer and the sweep for non-finite values walk it, so
// a new field is added here once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "model/element.h"

enum class FieldKind {
    Int,     // int32 and the kind codes
    Bool,
    Double,
    Name,    // the name string
    Lines,   // list of wavelengths
    Eff,     // the four grating efficiencies
    Bands,   // list of wavelength ranges
};

// One member pointer is set, the one the kind reads; the four list and text
// kinds are handled by kind and bind none.
struct ElementField {
    const char* key = "";
    FieldKind kind = FieldKind::Double;
    int32_t Element::*i = nullptr;
    bool Element::*b = nullptr;
    double Element::*d = nullptr;
};

namespace element_fields {
constexpr ElementField I(const char* k, int32_t Element::*m) { return {k, FieldKind::Int, m, nullptr, nullptr}; }
constexpr ElementField B(const char* k, bool Element::*m) { return {k, FieldKind::Bool, nullptr, m, nullptr}; }
constexpr ElementField D(const char* k, double Element::*m) { return {k, FieldKind::Double, nullptr, nullptr, m}; }
constexpr ElementField S(const char* k, FieldKind kind) { return {k, kind, nullptr, nullptr, nullptr}; }

// The 63 keys of an element block, in the order they are written.
inline constexpr ElementField list[] = {
    I("id", &Element::id),
    I("type", &Element::type),
    S("name", FieldKind::Name),
    D("x", &Element::x),
    D("y", &Element::y),
    D("angle", &Element::angle),
    D("size", &Element::size),
    B("locked", &Element::locked),
    D("piston_um", &Element::piston_um),
    I("srcKind", &Element::srcKind),
    I("specKind", &Element::specKind),
    D("wavelength", &Element::wavelength),
    S("lines", FieldKind::Lines),
    D("bbMin", &Element::bbMin),
    D("bbMax", &Element::bbMax),
    I("bbSamples", &Element::bbSamples),
    D("colorTemp", &Element::colorTemp),
    D("power_mW", &Element::power_mW),
    I("rays", &Element::rays),
    D("spreadDeg", &Element::spreadDeg),
    D("divergence_mrad", &Element::divergence_mrad),
    I("mShape", &Element::mShape),
    B("concave", &Element::concave),
    D("roc", &Element::roc),
    D("conic", &Element::conic),
    D("reflectivity", &Element::reflectivity),
    I("lShape", &Element::lShape),
    D("r1", &Element::r1),
    D("r2", &Element::r2),
    D("thickness", &Element::thickness),
    I("material", &Element::material),
    D("nd", &Element::nd),
    D("vd", &Element::vd),
    I("lModel", &Element::lModel),
    B("manualNodal", &Element::manualNodal),
    D("nodal1", &Element::nodal1),
    D("nodal2", &Element::nodal2),
    I("anchor", &Element::anchor),
    D("surfT", &Element::surfT),
    D("linesPerMm", &Element::linesPerMm),
    B("gratingReflective", &Element::gratingReflective),
    I("maxOrder", &Element::maxOrder),
    S("eff", FieldKind::Eff),
    D("splitR", &Element::splitR),
    D("splitLoss", &Element::splitLoss),
    B("cube", &Element::cube),
    B("polarizing", &Element::polarizing),
    S("bands", FieldKind::Bands),
    D("bandR", &Element::bandR),
    D("passT", &Element::passT),
    I("pixels", &Element::pixels),
    B("showWindow", &Element::showWindow),
    D("responsivity", &Element::responsivity),
    D("opening", &Element::opening),
    I("polKind", &Element::polKind),
    D("polAngle", &Element::polAngle),
    B("coherent", &Element::coherent),
    D("coherenceLen", &Element::coherenceLen),
    D("axisDeg", &Element::axisDeg),
    D("polT", &Element::polT),
    D("extinction", &Element::extinction),
    D("retardWaves", &Element::retardWaves),
    D("designWl", &Element::designWl),
};
}  // namespace element_fields

inline constexpr const auto& kElementFields = element_fields::list;
inline constexpr size_t kElementFieldCount = std::size(kElementFields);
static_assert(kElementFieldCount == 63);
