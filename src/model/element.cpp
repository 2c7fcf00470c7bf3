// Operations on the bench: ids, default names and descriptions.
#include "model/element.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/normalize.h"

// Manages the elements of a bench: resetting, finding, adding and removing them, and putting their
// types and settings into words. addElement is where the parts meet: it gives a copy an id from
// nextId, or from saturatedId once that counter is exhausted, fills an empty name from typeName
// and lowestFreeNumber, normalizes the copy and appends it. Lookup and removal go by that id and
// scan the whole list. Pointers and references handed out refer to entries inside the bench, so
// adding or removing elements may leave them dangling.
void baseDefaults(Element& e) { e = Element{}; }

Element* findElement(Bench& bench, int32_t id) {
    for (Element& e : bench.elements)
        if (e.id == id) return &e;
    return nullptr;
}

const Element* findElement(const Bench& bench, int32_t id) {
    for (const Element& e : bench.elements)
        if (e.id == id) return &e;
    return nullptr;
}

// The lowest n >= 1 such that no element is named exactly base + n (n in
// decimal without leading zeros). One pass over the names: only n up to the
// element count can be taken, so the answer is at most count + 1.
static int lowestFreeNumber(const Bench& bench, const std::string& base) {
    const size_t count = bench.elements.size();
    // Slots run from 0 to count + 1. The elements can fill at most count of the slots from 1 up,
    // so the search below finds a free one without a bounds check.
    std::vector<bool> taken(count + 2, false);
    for (const Element& e : bench.elements) {
        const std::string& name = e.name;
        // A name equal to the base alone has no number and is skipped, which also makes the next
        // character access valid.
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        if (name[base.size()] == '0') continue;
        size_t n = 0;
        bool digits = true;
        for (size_t i = base.size(); i < name.size() && digits; i++) {
            const char c = name[i];
            digits = c >= '0' && c <= '9';
            // Growth stops once n exceeds count, so a long run of digits cannot overflow. With 3
            // elements, "Lens 123" stops at 12 and marks nothing. "Lens 45" stops at 4 and marks
            // that slot, but the search reaches 4 only when the three names are already 1, 2 and
            // 3, so the result is unaffected.
            if (digits && n <= count) n = n * 10 + static_cast<size_t>(c - '0');
        }
        if (digits && n <= count + 1) taken[n] = true;
    }
    int n = 1;
    while (taken[static_cast<size_t>(n)]) n++;
    return n;
}

// Once nextId has reached INT32_MAX (only after hand-edited huge ids) it
// cannot grow: hand out INT32_MAX while it is free, then the smallest unused
// positive id, so that ids stay unique instead of wrapping or repeating.
static int32_t saturatedId(const Bench& bench) {
    std::vector<bool> used(bench.elements.size() + 2, false);
    bool maxUsed = false;
    for (const Element& e : bench.elements) {
        if (e.id == INT32_MAX) maxUsed = true;
        // Larger ids can be ignored, because the smallest unused one always lies within the array.
        // With ids 1, 2 and INT32_MAX the answer is 3.
        if (e.id > 0 && static_cast<size_t>(e.id) < used.size()) used[e.id] = true;
    }
    if (!maxUsed) return INT32_MAX;
    int32_t id = 1;
    while (used[id]) id++;
    return id;
}

// The id in e is ignored. Working on a copy also lets e refer to an element already in this bench,
// since appending may move the stored ones.
Element& addElement(Bench& bench, const Element& e) {
    Element copy = e;
    if (bench.nextId < 1) bench.nextId = 1;
    // Incrementing stops at INT32_MAX, as one more step would overflow a signed integer.
    if (bench.nextId < INT32_MAX)
        copy.id = bench.nextId++;
    else
        copy.id = saturatedId(bench);
    if (copy.name.empty()) {
        const std::string base = std::string(typeName(copy.type)) + " ";
        // The copy is not in the bench yet, so it does not count itself. With "Lens 1" and "Lens
        // 3" present, a new lens becomes "Lens 2".
        copy.name = base + std::to_string(lowestFreeNumber(bench, base));
    }
    normalizeElement(copy);
    bench.elements.push_back(std::move(copy));
    return bench.elements.back();
}

// An unknown id changes nothing. nextId is not lowered, so a removed id is not handed out again
// while the counter can still grow.
void removeElement(Bench& bench, int32_t id) {
    std::erase_if(bench.elements, [id](const Element& e) { return e.id == id; });
}

const char* typeName(int32_t type) {
    // Indexed by the type value, so the order must match the type constants and the table needs an
    // entry for each value below kElementTypeCount.
    static const char* const names[] = {"Source",        "Mirror",   "Lens",     "Grating",
                                        "Beam splitter", "Dichroic", "Detector", "Aperture",
                                        "Beam block",    "Polarizer", "Wave plate"};
    if (type < 0 || type >= kElementTypeCount) return "Element";
    return names[type];
}

std::string describeElement(const Element& e) {
    switch (e.type) {
    case Source:
        switch (e.srcKind) {
        case SourcePoint: return "Point source";
        case SourceDiffuseArea: return "Diffuse area source";
        case SourceLaser: return "Laser";
        default: return "Collimated beam";
        }
    case Mirror: {
        // Tested before the concave flag, because the catalogue's flat mirror carries concave =
        // true.
        if (e.mShape == MirrorFlat) return "Flat mirror";
        std::string s = e.concave ? "Concave " : "Convex ";
        switch (e.mShape) {
        case MirrorSpherical: s += "spherical"; break;
        case MirrorParabolic: s += "parabolic"; break;
        case MirrorHyperbolic: s += "hyperbolic"; break;
        default: s += "conic"; break;
        }
        return s + " mirror";
    }
    case Lens:
        switch (e.lShape) {
        case LensBiconvex: return "Biconvex lens";
        case LensBiconcave: return "Biconcave lens";
        case LensPlanoConvex: return "Plano-convex lens";
        case LensPlanoConcave: return "Plano-concave lens";
        default: return "Meniscus (convex-concave) lens";
        }
    case Grating: return e.gratingReflective ? "Reflection grating" : "Transmission grating";
    case BeamSplitter:
        if (e.polarizing) return e.cube ? "Polarizing beam splitter cube" : "Polarizing beam splitter plate";
        return e.cube ? "Cube beam splitter" : "Plate beam splitter";
    case Dichroic: return "Dichroic mirror";
    case Detector: return "Detector";
    case Aperture: return "Aperture / slit";
    case BeamBlock: return "Beam block";
    case Polarizer: return "Linear polarizer";
    case WavePlate:
        // The tolerance accepts values that differ from the exact fraction only by rounding. Whole
        // extra waves are not removed, so 1.25 is described as a plain "Wave plate".
        if (std::fabs(e.retardWaves - 0.25) < 1e-9) return "Quarter-wave plate";
        if (std::fabs(e.retardWaves - 0.5) < 1e-9) return "Half-wave plate";
        return "Wave plate";
    default: return "Element";
    }
}
