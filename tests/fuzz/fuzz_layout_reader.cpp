// libFuzzer target: any bytes given to the layout reader must either fail
// cleanly or give a bench that rewrites to the same text, has only finite
// numbers and unique ids below nextId.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "layout/layout_file.h"
#include "model/element.h"

namespace {

// The fields are listed by hand, so a double added to Element goes unchecked until it is added
// here too. NaN and both infinities fail; empty lines or bands pass.
bool allFinite(const Element& e) {
    const double fields[] = {e.x,          e.y,          e.angle,      e.size,         e.piston_um,
                             e.wavelength, e.bbMin,      e.bbMax,      e.colorTemp,    e.power_mW,
                             e.spreadDeg,  e.divergence_mrad, e.roc,   e.conic,        e.reflectivity,
                             e.r1,         e.r2,         e.thickness,  e.nd,           e.vd,
                             e.nodal1,     e.nodal2,     e.surfT,      e.linesPerMm,   e.splitR,
                             e.splitLoss,  e.bandR,      e.passT,      e.responsivity, e.opening,
                             e.polAngle,   e.coherenceLen, e.axisDeg,  e.polT,         e.extinction,
                             e.retardWaves, e.designWl,  e.eff[0],     e.eff[1],       e.eff[2],
                             e.eff[3]};
    for (double v : fields)
        if (!std::isfinite(v)) return false;
    for (double v : e.lines)
        if (!std::isfinite(v)) return false;
    for (const auto& b : e.bands)
        if (!std::isfinite(b.first) || !std::isfinite(b.second)) return false;
    return true;
}

// Aborting, rather than returning, is what makes libFuzzer record the input as a crash and keep it
// for replay.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_layout_reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built from pointer and length, so zero bytes inside the input reach the reader instead of
    // ending the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Bench bench;
    std::string error;
    // A refusal is a normal outcome for random bytes, as long as it explains itself.
    if (!readLayout(text, bench, &error)) {
        if (error.empty()) fail("failure without a message");
        return 0;
    }
    // Ids seen so far; insert reports false in second when the id is already there.
    std::unordered_set<int32_t> ids;
    for (const Element& e : bench.elements) {
        if (!allFinite(e)) fail("non-finite field after reading");
        if (e.id <= 0) fail("non-positive id");
        if (!ids.insert(e.id).second) fail("two elements share an id");
        // nextId saturates at INT32_MAX, where that id itself may be in use.
        if (e.id >= bench.nextId && bench.nextId != INT32_MAX) fail("nextId not above every id");
    }
    if (bench.boardWidth < 2 || bench.boardWidth > 120 || bench.boardDepth < 2 || bench.boardDepth > 120)
        fail("board out of range");

    // The input itself is no yardstick, since reading normalizes it: "board 500 1" is held to 120
    // and 2 and written as "board 120 2". Only text from the writer must survive another read
    // unchanged.
    const std::string first = writeLayout(bench);
    Bench again;
    if (!readLayout(first, again)) fail("written text does not read back");
    // Texts are compared, not benches, because the writer rounds numbers to ten digits and the
    // fields may differ beyond that.
    if (writeLayout(again) != first) fail("written text reads back to a different text");
    return 0;
}
