// The element catalogue and the starting values of each kind.
#include "model/catalogue.h"

#include "model/normalize.h"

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

Element createElement(int index) {
    Element e;
    baseDefaults(e);
    switch (index) {
    case 0:
        e.type = Source;
        e.srcKind = 0;
        e.size = 5;
        e.rays = 21;
        e.spreadDeg = 20;
        break;
    case 1:
        e.type = Source;
        e.srcKind = 1;
        e.size = 10;
        e.rays = 45;
        e.spreadDeg = 40;
        break;
    case 2:
        e.type = Source;
        e.srcKind = 2;
        e.size = 2;
        e.rays = 5;
        e.wavelength = 632.8;
        e.power_mW = 5;
        e.coherent = true;
        e.coherenceLen = 300;
        e.polKind = 1;
        e.polAngle = 0;
        break;
    case 3:
        e.type = Source;
        e.srcKind = 3;
        e.size = 20;
        e.rays = 15;
        e.divergence_mrad = 0;
        e.specKind = 2;
        break;
    case 4:
        e.type = Mirror;
        e.mShape = 0;
        break;
    case 5:
    case 6:
        e.type = Mirror;
        e.mShape = 1;
        e.concave = index == 5;
        e.roc = 200;
        break;
    case 7:
        e.type = Mirror;
        e.mShape = 2;
        e.concave = true;
        e.roc = 200;
        break;
    case 8:
        e.type = Mirror;
        e.mShape = 3;
        e.concave = true;
        e.roc = 200;
        e.conic = -2;
        break;
    case 9:
        e.type = Lens;
        e.lShape = 0;
        e.r1 = 102.4;
        e.r2 = 102.4;
        e.thickness = 4;
        break;
    case 10:
        e.type = Lens;
        e.lShape = 1;
        e.r1 = 104;
        e.r2 = 104;
        e.thickness = 2.5;
        break;
    case 11:
        e.type = Lens;
        e.lShape = 2;
        e.r1 = 51.7;
        e.thickness = 4;
        break;
    case 12:
        e.type = Lens;
        e.lShape = 3;
        e.r1 = 51.7;
        e.thickness = 2.5;
        break;
    case 13:
        e.type = Lens;
        e.lShape = 4;
        e.r1 = 40;
        e.r2 = 90;
        e.thickness = 4;
        break;
    case 14:
        e.type = Grating;
        e.gratingReflective = false;
        break;
    case 15:
        e.type = Grating;
        e.gratingReflective = true;
        e.eff[0] = 0.1;
        e.eff[1] = 0.3;
        break;
    case 16:
        e.type = BeamSplitter;
        e.angle = 135;
        break;
    case 17:
        e.type = Dichroic;
        e.angle = 135;
        break;
    case 18:
        e.type = Detector;
        e.angle = 180;
        break;
    case 19:
        e.type = Aperture;
        e.opening = 5;
        break;
    case 20:
        e.type = BeamBlock;
        e.size = 20;
        break;
    case 21: e.type = Polarizer; break;
    case 22:
        e.type = WavePlate;
        e.retardWaves = 0.25;
        e.axisDeg = 45;
        break;
    case 23:
        e.type = WavePlate;
        e.retardWaves = 0.5;
        e.axisDeg = 22.5;
        break;
    default:  // 24 and anything out of range
        e.type = BeamSplitter;
        e.cube = true;
        e.polarizing = true;
        e.angle = 135;
        break;
    }
    normalizeElement(e);
    return e;
}
