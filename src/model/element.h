// The bench document: the flat element record that carries the fields of
// every element kind, the bench that owns an ordered list of them, and the
// small operations on the bench. Field names are the layout-file keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum ElementType : int32_t {
    Source = 0,
    Mirror = 1,
    Lens = 2,
    Grating = 3,
    BeamSplitter = 4,
    Dichroic = 5,
    Detector = 6,
    Aperture = 7,
    BeamBlock = 8,
    Polarizer = 9,
    WavePlate = 10,
};
// Types are 0 .. kElementTypeCount - 1; a file's other values read as a beam block.
inline constexpr int32_t kElementTypeCount = WavePlate + 1;

// Names of the kind codes. The fields stay int32 (the layout file stores
// the numbers); any other value keeps its documented fallback meaning.
enum SourceKind : int32_t {
    SourcePoint = 0,
    SourceDiffuseArea = 1,
    SourceLaser = 2,
    SourceCollimated = 3,
};
enum SpectrumKind : int32_t {
    SpectrumSingle = 0,
    SpectrumLines = 1,
    SpectrumFlat = 2,
    SpectrumSunlight = 3,
    SpectrumTungsten = 4,
    SpectrumDeuterium = 5,
    SpectrumFluorescent = 6,
};
enum PolarizationKind : int32_t {
    PolUnpolarized = 0,
    PolLinear = 1,
    PolRightCircular = 2,
    PolLeftCircular = 3,
};
enum MirrorShape : int32_t {
    MirrorFlat = 0,
    MirrorSpherical = 1,
    MirrorParabolic = 2,
    MirrorHyperbolic = 3,
    MirrorCustomConic = 4,
};
enum LensShape : int32_t {
    LensBiconvex = 0,
    LensBiconcave = 1,
    LensPlanoConvex = 2,
    LensPlanoConcave = 3,
    LensMeniscus = 4,
};
enum LensModel : int32_t {
    LensRealSurfaces = 0,
    LensIdeal = 1,
};
enum LensAnchor : int32_t {
    AnchorCentre = 0,
    AnchorFrontNodal = 1,
    AnchorRearNodal = 2,
};

inline std::vector<std::pair<double, double>> defaultBands() {
    static const std::vector<std::pair<double, double>> bands{{400.0, 520.0}};
    return bands;
}

struct Element {
    // Common fields.
    int32_t id = 0;
    int32_t type = Mirror;
    std::string name;
    double x = 0;
    double y = 0;
    double angle = 0;
    double size = 25.4;  // a one-inch optic
    bool locked = false;
    double piston_um = 0;

    // Source.
    int32_t srcKind = SourcePoint;     // SourceKind
    int32_t specKind = SpectrumSingle;  // SpectrumKind
    double wavelength = 550;
    std::vector<double> lines;
    double bbMin = 420;
    double bbMax = 680;
    int32_t bbSamples = 7;
    double colorTemp = 2856;
    double power_mW = 1;
    int32_t rays = 21;
    double spreadDeg = 20;
    double divergence_mrad = 1;
    int32_t polKind = PolUnpolarized;  // PolarizationKind
    double polAngle = 0;
    bool coherent = false;
    double coherenceLen = 300;

    // Mirror.
    int32_t mShape = MirrorFlat;  // MirrorShape
    bool concave = true;
    double roc = 200;
    double conic = -2;
    double reflectivity = 0.97;

    // Lens.
    int32_t lShape = LensBiconvex;  // LensShape
    double r1 = 100;
    double r2 = 100;
    double thickness = 5;
    int32_t material = 0;
    double nd = 1.5168;
    double vd = 64.17;
    int32_t lModel = LensRealSurfaces;  // LensModel
    bool manualNodal = false;
    double nodal1 = 0;
    double nodal2 = 0;
    int32_t anchor = AnchorCentre;  // LensAnchor
    double surfT = 0.995;

    // Grating.
    double linesPerMm = 600;
    bool gratingReflective = false;
    int32_t maxOrder = 3;
    double eff[4] = {0.15, 0.25, 0.08, 0.03};

    // Beam splitter.
    double splitR = 0.5;
    double splitLoss = 0;
    bool cube = false;
    bool polarizing = false;

    // Dichroic: reflective wavelength ranges (low, high). Copied from one
    // list: an inline initializer list here draws false GCC 12 warnings at
    // every construction site.
    std::vector<std::pair<double, double>> bands = defaultBands();
    double bandR = 0.98;
    double passT = 0.95;

    // Detector.
    int32_t pixels = 256;
    bool showWindow = true;
    double responsivity = 0.45;

    // Aperture.
    double opening = 1.0;

    // Polarizer and wave plate.
    double axisDeg = 0;
    double polT = 0.9;
    double extinction = 1e-4;
    double retardWaves = 0.25;
    double designWl = 632.8;
};

// The most elements a bench holds: enough for any real set-up, and a bound
// that keeps tracing (segments x elements) and drawing usable. Files with
// more are refused, and the editor adds no more.
constexpr size_t kMaxBenchElements = 5000;

struct Bench {
    int32_t boardWidth = 24;  // inches
    int32_t boardDepth = 18;  // inches
    std::vector<Element> elements;
    int32_t nextId = 1;
};

// Resets every field to its base default.
void baseDefaults(Element& e);

// First element with this id, or nullptr.
Element* findElement(Bench& bench, int32_t id);
const Element* findElement(const Bench& bench, int32_t id);

// Adds a copy with a fresh id (and a default name when unnamed), normalized;
// returns the stored element. The reference is valid until the list changes.
Element& addElement(Bench& bench, const Element& e);

// Removes every element carrying this id.
void removeElement(Bench& bench, int32_t id);

const char* typeName(int32_t type);
std::string describeElement(const Element& e);
inline bool isBroadband(const Element& e) { return e.specKind > SpectrumLines; }
