// The seven example benches, built from the catalogue entries and a few
// fields changed on top, in the order that gives them the ids 1, 2, 3 ...
//
// Index: small builders (fromCatalogue, named, placed, unitTowards); the
// seven benches (gratingSpectrometer, czernyTurner, beamExpander,
// colourSplitter, michelson, simplePolarization, polarizationOptics); the
// public builders and the reflection-grating aim (gratingDirection,
// exampleLens, exampleDetector, aimedMirror, searchGratingAngle).
#include "examples/examples.h"

#include <cmath>

#include "model/catalogue.h"
#include "model/normalize.h"
#include "model/units.h"
#include "optics/geometry.h"

namespace {

// Catalogue entries the examples are made from.
enum CatalogueIndex : int {
    // The values go straight to createElement, so they must follow the catalogue's order; the gaps
    // are entries that no example uses.
    kPoint = 0,
    kLaser = 2,
    kCollimated = 3,
    kFlat = 4,
    kConcave = 5,
    kGratingT = 14,
    kGratingR = 15,
    kBeamSplitter = 16,
    kDichroic = 17,
    kBeamBlock = 20,
    kPolarizer = 21,
    kQuarterWave = 22,
    kHalfWave = 23,
    kPbsCube = 24,
};

// Indexed like the switch in buildExample, so a new or moved bench has to change both, along with
// exampleCount and the fallback index in exampleName.
const char* const kNames[] = {
    "Transmission-grating spectrometer",
    "Czerny-Turner spectrometer",
    "Keplerian beam expander",
    "Dichroic + beam splitter",
    "Michelson interferometer",
    "Simple polarization (PBS + analyzer)",
    "Polarization optics",
};

Element baseElement() {
    Element e;
    baseDefaults(e);
    return e;
}

// The angle and all other settings stay the catalogue's until the caller changes them.
Element fromCatalogue(int index, const char* name, double x, double y) {
    Element e = createElement(index);
    e.name = name;
    e.x = x;
    e.y = y;
    return e;
}

Element named(Element e, const char* name) {
    e.name = name;
    return e;
}

Element placed(Element e, const char* name, double x, double y, double angle) {
    e.name = name;
    e.x = x;
    e.y = y;
    e.angle = angle;
    return e;
}

// Unit vector from p to q; (1, 0) when they coincide.
BenchVec unitTowards(double px, double py, double qx, double qy) {
    const double dx = qx - px, dy = qy - py;
    const double len = std::hypot(dx, dy);
    // Guards the division below when both points are the same.
    if (len == 0) return {1, 0};
    return {dx / len, dy / len};
}

// Point source, collimator, grating, focusing lens and sensor in a chain. Each part is placed from
// the stored position of an earlier one, so moving the source shifts the whole bench.
Bench gratingSpectrometer() {
    Bench b;
    Element src = fromCatalogue(kPoint, "Sunlight (point)", 3 * kMmPerInch, 6 * kMmPerInch);
    src.specKind = SpectrumSunlight;
    src.bbMin = 400;
    src.bbMax = 700;
    src.bbSamples = 9;
    src.rays = 15;
    src.spreadDeg = 9;
    src.power_mW = 10;
    const Element& e1 = addElement(b, src);
    // Coordinates are read back from the stored element, as addElement may normalize what it is
    // given. They are copied out so that nothing uses the reference after a later addElement,
    // which could move the elements.
    const double x1 = e1.x, y1 = e1.y;

    Element collimator =
        placed(exampleLens(LensBiconvex, 100, kMmPerInch, 4), "Collimator f=100", x1 + 100, y1, 0);
    // Puts the front nodal point, not the body centre, 100 mm from the source. That is the focal
    // length, so the light leaves parallel.
    collimator.anchor = AnchorFrontNodal;
    addElement(b, collimator);

    Element grating = fromCatalogue(kGratingT, "Grating 600/mm", x1 + 165, y1);
    grating.size = 30;
    const Element& e3 = addElement(b, grating);
    const double x3 = e3.x, y3 = e3.y;
    // First-order angle at 550 nm.
    const double theta = std::asin(e3.linesPerMm * 550e-6) / kDegToRad;
    const double ct = std::cos(theta * kDegToRad), st = std::sin(theta * kDegToRad);

    // Moved 75 mm along the first order and turned by theta, so the 550 nm beam runs along the
    // lens axis.
    Element focuser = placed(exampleLens(LensBiconvex, 150, 40, 6), "Focusing lens f=150", x3 + 75 * ct,
                             y3 + 75 * st, theta);
    focuser.anchor = AnchorFrontNodal;
    const Element& e4 = addElement(b, focuser);

    // The sensor sits on the focusing lens's axis, 150 mm beyond its rear
    // nodal point, facing back along the first order.
    const BenchVec c4 = bodyCentre(e4);
    const double reach = lensData(e4, referenceWavelength).nodalRear + 150;
    // At 600 lines per mm, 400 and 700 nm leave at about 13.9 and 24.8 degrees, which lands them
    // some 14 and 15 mm either side of the centre, within the 20 mm half width.
    Element sensor = exampleDetector(c4.x + reach * ct, c4.y + reach * st, theta + 180, 40);
    addElement(b, named(sensor, "Line sensor"));

    // Stands on the undeviated axis behind the grating, where the light that is not diffracted
    // goes on straight.
    Element dump = fromCatalogue(kBeamBlock, "Zero-order dump", x3 + 130, y3);
    dump.angle = 180;
    dump.size = 30;
    addElement(b, dump);
    return b;
}

// Folded layout: source, collimating mirror at (480, 335), grating at (215, 228), focusing mirror
// at (480, 125), sensor. The coordinates are repeated as literals in several calls, so moving one
// part means changing each call that names it.
Bench czernyTurner() {
    Bench b;
    const BenchVec toSensor = unitTowards(0, 0, -360, 25);
    // The sensor centre lies 360 mm from the focusing mirror, at about (120.9, 149.9).
    const double dx = 480 + 360 * toSensor.x, dy = 125 + 360 * toSensor.y;

    Element src = fromCatalogue(kPoint, "Entrance (CFL lamp)", 120, 310);
    // Aims the source at the collimating mirror, which is 360 mm across and 25 mm up from it:
    // about 3.97 degrees.
    src.angle = std::atan2(25.0, 360.0) / kDegToRad;
    src.specKind = SpectrumFluorescent;
    src.bbMin = 450;
    src.bbMax = 650;
    src.bbSamples = 9;
    src.rays = 13;
    src.spreadDeg = 5;
    src.power_mW = 10;
    addElement(b, src);

    addElement(b, named(aimedMirror(480, 335, 120, 310, 215, 228), "Collimating mirror"));

    Element grating = fromCatalogue(kGratingR, "Reflection grating 600/mm", 215, 228);
    grating.size = 50;
    // Both vectors follow the light: beam runs from the collimating mirror to the grating, target
    // from the grating to the focusing mirror. Reversing either would make the search solve
    // another geometry.
    const BenchVec beam = unitTowards(480, 335, 215, 228);
    const BenchVec target = unitTowards(215, 228, 480, 125);
    grating.angle = searchGratingAngle(beam.x, beam.y, target.x, target.y, grating.linesPerMm);
    addElement(b, grating);

    // The same builder used in reverse: the sensor centre takes the place of the point source, so
    // parallel light arriving from the grating is focused there.
    Element focuser = named(aimedMirror(480, 125, dx, dy, 215, 228), "Focusing mirror");
    // Wider than the builder's 50 mm, as the wavelengths leave the grating in different directions
    // and spread before they reach this mirror.
    focuser.size = 70;
    addElement(b, focuser);

    // Turns the sensor's face back towards the focusing mirror.
    const double sensorAngle = std::atan2(125 - dy, 480 - dx) / kDegToRad;
    addElement(b, named(exampleDetector(dx, dy, sensorAngle, 60), "Line sensor"));
    return b;
}

// Two lenses share a focus: L1 focuses 25 mm behind its rear nodal point, and L2 has its front
// nodal point 100 mm further on. The spacing is therefore 125 mm and the beam grows 100 / 25 = 4
// times.
Bench beamExpander() {
    Bench b;
    Element laser = fromCatalogue(kLaser, "HeNe laser", 3 * kMmPerInch, 9 * kMmPerInch);
    laser.rays = 7;
    const Element& e1 = addElement(b, laser);
    const double x1 = e1.x, y1 = e1.y;

    Element l1 = placed(exampleLens(LensBiconvex, 25, kMmPerInch / 2, 3), "L1 f=25", x1 + 75, y1, 0);
    // L1 is anchored at the rear and L2 at the front nodal point, so the 125 mm between their
    // positions is exactly the gap the focal lengths need, whatever the lens thickness.
    l1.anchor = AnchorRearNodal;
    const Element& e2 = addElement(b, l1);
    const double x2 = e2.x, y2 = e2.y;

    Element l2 = placed(exampleLens(LensBiconvex, 100, kMmPerInch, 4), "L2 f=100", x2 + 125, y2, 0);
    l2.anchor = AnchorFrontNodal;
    const Element& e3 = addElement(b, l2);

    addElement(b, named(exampleDetector(e3.x + 150, e3.y, 180, 20), "Beam profiler"));
    return b;
}

Bench colourSplitter() {
    Bench b;
    Element beam =
        fromCatalogue(kCollimated, "White collimated beam", 3 * kMmPerInch, 8 * kMmPerInch);
    beam.size = 10;
    beam.rays = 9;
    beam.bbMin = 420;
    beam.bbMax = 680;
    beam.bbSamples = 9;
    beam.power_mW = 9;
    const Element& e1 = addElement(b, beam);

    // Reading e1 here is fine because the arguments are evaluated before addElement runs.
    const Element& e2 =
        addElement(b, fromCatalogue(kDichroic, "Dichroic (reflects 400-520 nm)", e1.x + 175, e1.y));
    const double x2 = e2.x, y2 = e2.y;
    // Faces down at the dichroic, which sends its reflected band up this arm; the rest goes on to
    // the splitter.
    addElement(b, named(exampleDetector(x2, y2 + 150, -90, kMmPerInch), "Blue channel"));

    const Element& e4 = addElement(b, fromCatalogue(kBeamSplitter, "50/50 splitter", x2 + 150, y2));
    const double x4 = e4.x, y4 = e4.y;
    addElement(b, named(exampleDetector(x4, y4 + 150, -90, kMmPerInch), "Reflected arm"));
    addElement(b, named(exampleDetector(x4 + 130, y4, 180, kMmPerInch), "Transmitted arm"));
    return b;
}

// The expander widens the beam 100 / 20 = 5 times before the cube splits it into two arms of equal
// length, 140 mm each. The returning beams recombine at the cube and leave towards the output
// port.
Bench michelson() {
    Bench b;
    Element laser = fromCatalogue(kLaser, "HeNe laser", 90, 250);
    laser.rays = 11;
    const Element& e1 = addElement(b, laser);
    const double x1 = e1.x, y1 = e1.y;

    Element l1 =
        placed(exampleLens(LensBiconvex, 20, kMmPerInch / 2, 3), "Expander L1 f=20", x1 + 70, y1, 0);
    l1.anchor = AnchorRearNodal;
    const Element& e2 = addElement(b, l1);
    const double x2 = e2.x, y2 = e2.y;

    Element l2 =
        placed(exampleLens(LensBiconvex, 100, kMmPerInch, 4), "Expander L2 f=100", x2 + 120, y2, 0);
    l2.anchor = AnchorFrontNodal;
    addElement(b, l2);

    // Placed by absolute coordinates, so its y must stay equal to the laser's 250 for the beam to
    // meet its centre.
    Element cube = fromCatalogue(kBeamSplitter, "50/50 cube", 390, 250);
    cube.angle = 135;
    cube.size = 32;
    cube.cube = true;
    const Element& e4 = addElement(b, cube);
    const double x4 = e4.x, y4 = e4.y;

    Element fixed = fromCatalogue(kFlat, "Fixed mirror", x4 + 140, y4);
    fixed.angle = 180;
    addElement(b, fixed);
    // Tilted 0.01 deg from square so that a few straight fringes cross the
    // output detector.
    Element moving = fromCatalogue(kFlat, "Moving mirror", x4, y4 + 140);
    // Reflection doubles the tilt to 0.02 degrees, or 0.35 mrad, so at 633 nm the fringes lie
    // about 1.8 mm apart.
    moving.angle = -89.99;
    addElement(b, moving);

    addElement(b, named(exampleDetector(x4, y4 - 130, 90, 20), "Output port"));
    return b;
}

// No lens collimates the source, so its fan is still diverging when it reaches the cube and both
// arms.
Bench simplePolarization() {
    Bench b;
    Element src = fromCatalogue(kPoint, "White point source", 239, 231);
    src.specKind = SpectrumFlat;
    src.bbMin = 420;
    src.bbMax = 680;
    src.bbSamples = 9;
    src.rays = 5;
    src.spreadDeg = 20;
    src.power_mW = 1;
    addElement(b, src);

    Element pbs = fromCatalogue(kPbsCube, "PBS cube", 313.3, 231);
    pbs.size = kMmPerInch;
    addElement(b, pbs);

    Element analyzer = fromCatalogue(kPolarizer, "Analyzer at 45\u00b0", 313.3, 289.4);
    analyzer.angle = 90;
    // At 45 degrees to the s light an ideal polarizer passes half of it, by the cosine-squared
    // law.
    analyzer.axisDeg = 45;
    addElement(b, analyzer);

    addElement(b, named(exampleDetector(313.3, 329.2, -90, 15), "s arm (after analyzer)"));
    addElement(b, named(exampleDetector(380.4, 231.0, 180, 15), "p arm (transmitted)"));
    return b;
}

Bench polarizationOptics() {
    Bench b;
    Element laser = fromCatalogue(kLaser, "Laser (linear 0\u00b0)", 80, 230);
    laser.rays = 7;
    const Element& e1 = addElement(b, laser);
    const double x1 = e1.x, y1 = e1.y;

    // Only the angle is set below, so the plate's own axis is the catalogue's and the name must
    // agree with it. At 22.5 degrees a half-wave plate turns linear light at 0 to 45 degrees,
    // which the cube divides equally.
    Element half = fromCatalogue(kHalfWave, "\u03bb/2 plate at 22.5\u00b0", x1 + 110, y1);
    half.angle = 0;
    addElement(b, half);

    Element pbs = fromCatalogue(kPbsCube, "PBS cube", x1 + 230, y1);
    pbs.size = kMmPerInch;
    const Element& e3 = addElement(b, pbs);
    const double x3 = e3.x, y3 = e3.y;
    addElement(b, named(exampleDetector(x3, y3 + 130, -90, 15), "s arm (reflected)"));

    // At 45 degrees a quarter-wave plate makes the linear p light circular, and an ideal analyzer
    // then passes half of it at any axis setting.
    Element quarter = fromCatalogue(kQuarterWave, "\u03bb/4 plate at 45\u00b0", x3 + 110, y3);
    quarter.angle = 0;
    const Element& e5 = addElement(b, quarter);
    const double x5 = e5.x, y5 = e5.y;

    Element analyzer = fromCatalogue(kPolarizer, "Analyzer", x5 + 90, y5);
    analyzer.angle = 0;
    analyzer.axisDeg = 90;
    const Element& e6 = addElement(b, analyzer);

    addElement(b, named(exampleDetector(e6.x + 80, e6.y, 180, 15), "p arm (after analyzer)"));
    return b;
}

}  // namespace

int exampleCount() { return 7; }

const char* exampleName(int index) {
    // Negative and too large indices both become the last entry, matching the default case of
    // buildExample.
    if (index < 0 || index > 5) index = 6;
    return kNames[index];
}

Bench buildExample(int index) {
    switch (index) {
    case 0: return gratingSpectrometer();
    case 1: return czernyTurner();
    case 2: return beamExpander();
    case 3: return colourSplitter();
    case 4: return michelson();
    case 5: return simplePolarization();
    default: return polarizationOptics();
    }
}

std::optional<LocalDirection> gratingDirection(LocalDirection in, int order, double wavelength,
                                               double linesPerMm, bool reflective) {
    // Grating equation for the component across the axis; 1e-6 turns nm into mm. With v = 0, order
    // 1, 550 nm and 600 lines per mm, s is 0.33 and u about 0.944.
    const double s = in.v + order * wavelength * 1e-6 * linesPerMm;
    // A sine of 1 or more has no propagating direction. The negated test also turns NaN away.
    if (!(std::abs(s) < 1)) return std::nullopt;
    // Transmitted light keeps the sign of u, and reflected light reverses it.
    double sign = in.u >= 0 ? 1.0 : -1.0;
    if (reflective) sign = -sign;
    return LocalDirection{sign * std::sqrt(1 - s * s), s};
}

Element exampleLens(int shape, double focalLength, double diameter, double thickness) {
    Element e = baseElement();
    e.type = Lens;
    e.lShape = shape;
    e.size = diameter;
    e.thickness = thickness;
    // Starting radii only, positive even for a negative focal length; setFocalLength then works
    // from the signed value. It comes last because the solution depends on the shape and thickness
    // set above.
    e.r1 = e.r2 = std::abs(focalLength);
    normalizeElement(e);
    setFocalLength(e, focalLength);
    return e;
}

Element exampleDetector(double x, double y, double angle, double width) {
    Element e = baseElement();
    e.type = Detector;
    e.x = x;
    e.y = y;
    e.angle = angle;
    e.size = width;
    e.pixels = 512;
    return e;
}

// The mirror's axis bisects the directions to A and B, so a ray from A through the centre reflects
// towards B.
Element aimedMirror(double qx, double qy, double ax, double ay, double bx, double by) {
    Element e = createElement(kConcave);
    e.size = 50;
    e.x = qx;
    e.y = qy;
    const BenchVec ua = unitTowards(qx, qy, ax, ay);
    const BenchVec ub = unitTowards(qx, qy, bx, by);
    BenchVec s{ua.x + ub.x, ua.y + ub.y};
    const double len = std::hypot(s.x, s.y);
    // Opposite directions cancel to a zero sum, which has no bisector.
    s = len == 0 ? BenchVec{1, 0} : BenchVec{s.x / len, s.y / len};
    e.angle = std::atan2(s.y, s.x) / kDegToRad;
    // When A lies behind the face (the bisector fallback) there is no
    // radius that images it; keep the catalogue's instead of dividing by 0.
    const double cosine = s.x * ua.x + s.y * ua.y;
    // Off axis the in-plane focal length is roc * cosine / 2, so the radius grows with the angle.
    // For the Czerny-Turner focusing mirror, 360 mm and a cosine of 0.989 give about 728 mm.
    if (cosine > 1e-12) e.roc = 2 * std::hypot(ax - qx, ay - qy) / cosine;
    return e;
}

double searchGratingAngle(double beamX, double beamY, double targetX, double targetY,
                          double linesPerMm) {
    // Larger than any real mismatch, which is at most 2 for unit vectors, so the first usable
    // angle is taken.
    double bestMismatch = 1e9;
    double bestAngle = 0;
    // Steps by repeated addition; the strict comparison keeps the first of
    // equal minima.
    for (double phi = -180.0; phi < 180.0; phi += 0.01) {
        const double ax = std::cos(phi * kDegToRad), ay = std::sin(phi * kDegToRad);
        const double px = -ay, py = ax;
        // Projects the beam on the grating's axis a and on p, the axis turned by 90 degrees, which
        // gives the local frame gratingDirection expects.
        const LocalDirection in{beamX * ax + beamY * ay, beamX * px + beamY * py};
        if (!(in.u < 0)) continue;  // the face must meet the beam
        const std::optional<LocalDirection> o = gratingDirection(in, 1, 550, linesPerMm, true);
        if (!o) continue;
        // Back to bench coordinates, so that the outgoing ray can be compared with the target.
        const double wx = o->u * ax + o->v * px, wy = o->u * ay + o->v * py;
        // One minus the cosine of the angle between the two: 0 when aligned, 2 when opposite.
        const double mismatch = 1 - (wx * targetX + wy * targetY);
        if (mismatch < bestMismatch) {
            bestMismatch = mismatch;
            bestAngle = phi;
        }
    }
    // The best angle of the scan is returned however large its mismatch, so a target that cannot
    // be reached still gives the nearest fit.
    return bestAngle;
}
