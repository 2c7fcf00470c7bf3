// The element catalogue and the starting values of each kind.
#include "model/catalogue.h"

#include "model/normalize.h"

// Supplies the palette list of labels and groups, and builds a ready-to-use element for a position
// in that list. createElement passes the index to catalogueEntry, whose switch picks a builder
// such as source or lens; each builder takes base defaults from ofType and overwrites the fields
// its kind needs, and the result is normalized before it is returned. The list and the switch are
// tied only by position, so adding, removing or moving an entry means changing both together. The
// list is built once, on the first call, and every caller shares it.
const std::vector<CatalogueEntry>& elementCatalogue() {
    static const std::vector<CatalogueEntry> entries = {
        {"Point", "Light sources"},
        {"Diffuse area", "Light sources"},
        {"Laser", "Light sources"},
        {"Collimated", "Light sources"},
        {"Flat", "Mirrors"},
        {"Concave", "Mirrors"},
        {"Convex", "Mirrors"},
        {"Parabolic", "Mirrors"},
        {"Hyperbolic", "Mirrors"},
        {"Biconvex", "Lenses"},
        {"Biconcave", "Lenses"},
        {"Plano-convex", "Lenses"},
        {"Plano-concave", "Lenses"},
        {"Meniscus", "Lenses"},
        {"Grating (T)", "Gratings & splitters"},
        {"Grating (R)", "Gratings & splitters"},
        {"Beam splitter", "Gratings & splitters"},
        {"Dichroic", "Gratings & splitters"},
        {"Detector", "Detection & stops"},
        {"Aperture / slit", "Detection & stops"},
        {"Beam block", "Detection & stops"},
        {"Polarizer", "Polarization"},
        {"\xCE\xBB/4 plate", "Polarization"},
        {"\xCE\xBB/2 plate", "Polarization"},
        {"PBS cube", "Polarization"},
    };
    return entries;
}

namespace {

// Each type's entries are its base defaults with a few fields changed.
Element ofType(int32_t type) {
    Element e;
    // This assigns the whole element, so it has to run before the type and any other field is set.
    baseDefaults(e);
    e.type = type;
    return e;
}

// Only the laser sets wavelength, power, coherence and polarization here; the other kinds keep the
// base defaults for those.
Element source(int32_t kind) {
    Element e = ofType(Source);
    e.srcKind = kind;
    switch (kind) {
    case SourcePoint:
        e.size = 5;
        e.rays = 21;
        e.spreadDeg = 20;
        break;
    case SourceDiffuseArea:
        e.size = 10;
        e.rays = 45;
        e.spreadDeg = 40;
        break;
    case SourceLaser:
        e.size = 2;
        e.rays = 5;
        e.wavelength = 632.8;
        e.power_mW = 5;
        e.coherent = true;
        e.coherenceLen = 300;
        e.polKind = PolLinear;
        e.polAngle = 0;
        break;
    default:  // collimated white beam
        e.size = 20;
        e.rays = 15;
        e.divergence_mrad = 0;
        e.specKind = SpectrumFlat;
        break;
    }
    return e;
}

// The radius and the concave flag are set even for a flat mirror, where describeElement ignores
// the flag.
Element mirror(int32_t shape, bool concave) {
    Element e = ofType(Mirror);
    e.mShape = shape;
    e.concave = concave;
    e.roc = 200;
    // A conic constant below -1 describes a hyperboloid; the other shapes keep the default.
    if (shape == MirrorHyperbolic) e.conic = -2;
    return e;
}

// Radii and centre thickness of stock 1-inch lenses.
Element lens(int32_t shape) {
    Element e = ofType(Lens);
    e.lShape = shape;
    switch (shape) {
    case LensBiconvex:
        e.r1 = 102.4;
        e.r2 = 102.4;
        e.thickness = 4;
        break;
    case LensBiconcave:
        e.r1 = 104;
        e.r2 = 104;
        e.thickness = 2.5;
        break;
    // Only r1 is set for the two plano shapes, so r2 stays at its base default.
    case LensPlanoConvex:
        e.r1 = 51.7;
        e.thickness = 4;
        break;
    case LensPlanoConcave:
        e.r1 = 51.7;
        e.thickness = 2.5;
        break;
    default:  // meniscus
        e.r1 = 40;
        e.r2 = 90;
        e.thickness = 4;
        break;
    }
    return e;
}

Element grating(bool reflective) {
    Element e = ofType(Grating);
    e.gratingReflective = reflective;
    // Only the first two efficiencies change for a reflective grating; a transmission grating
    // keeps all the defaults.
    if (reflective) {
        e.eff[0] = 0.1;
        e.eff[1] = 0.3;
    }
    return e;
}

// Splitters and the dichroic face the beam at 45 degrees.
Element beamSplitter(bool polarizingCube) {
    Element e = ofType(BeamSplitter);
    e.angle = 135;
    // One flag drives both fields, so the catalogue offers a non-polarizing plate (entry 16) and a
    // polarizing cube (entry 24), but no mixed form.
    e.cube = polarizingCube;
    e.polarizing = polarizingCube;
    return e;
}

Element dichroic() {
    Element e = ofType(Dichroic);
    e.angle = 135;
    return e;
}

// Faces back towards a source on its left.
Element detector() {
    Element e = ofType(Detector);
    e.angle = 180;
    return e;
}

Element aperture() {
    Element e = ofType(Aperture);
    e.opening = 5;
    return e;
}

Element beamBlock() {
    Element e = ofType(BeamBlock);
    e.size = 20;
    return e;
}

// For light polarized at 0 degrees, as the laser entry emits, a quarter-wave plate at 45 degrees
// gives circular polarization, and a half-wave plate at 22.5 degrees turns the plane by twice
// that, to 45 degrees.
Element wavePlate(double waves, double axisDeg) {
    Element e = ofType(WavePlate);
    e.retardWaves = waves;
    e.axisDeg = axisDeg;
    return e;
}

// Case numbers are positions in elementCatalogue: 9 is "Biconvex" there and LensBiconvex here. A
// negative index also lands in the default case, so there is no failure result to check for.
Element catalogueEntry(int index) {
    switch (index) {
    case 0: return source(SourcePoint);
    case 1: return source(SourceDiffuseArea);
    case 2: return source(SourceLaser);
    case 3: return source(SourceCollimated);
    case 4: return mirror(MirrorFlat, true);
    case 5: return mirror(MirrorSpherical, true);
    case 6: return mirror(MirrorSpherical, false);
    case 7: return mirror(MirrorParabolic, true);
    case 8: return mirror(MirrorHyperbolic, true);
    case 9: return lens(LensBiconvex);
    case 10: return lens(LensBiconcave);
    case 11: return lens(LensPlanoConvex);
    case 12: return lens(LensPlanoConcave);
    case 13: return lens(LensMeniscus);
    case 14: return grating(false);
    case 15: return grating(true);
    case 16: return beamSplitter(false);
    case 17: return dichroic();
    case 18: return detector();
    case 19: return aperture();
    case 20: return beamBlock();
    case 21: return ofType(Polarizer);
    case 22: return wavePlate(0.25, 45);
    case 23: return wavePlate(0.5, 22.5);
    default: return beamSplitter(true);  // 24 and anything out of range
    }
}

}  // namespace

Element createElement(int index) {
    Element e = catalogueEntry(index);
    normalizeElement(e);
    return e;
}
