#include "detectors/polarization_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Whole degrees as printed; an angle that rounds to zero shows no minus
// sign, so a nearly horizontal axis does not flip between "-0°" and "0°".
std::string wholeDegrees(double degrees) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", degrees);
    return std::strcmp(text, "-0") == 0 ? "0" : text;
}

}  // namespace

std::string describePolarization(const DetectorReadout& r) {
    if (!r.hasPolarization) return "-";
    const double dop = r.degreeOfPolarization;
    if (!(dop >= 0.05)) return "Unpolarized";
    const int percent = static_cast<int>(std::lround(100.0 * dop));
    char text[96];
    if (std::fabs(r.s3) > 0.95 * dop) {
        std::snprintf(text, sizeof text, "%s circular  (%d%% polarized)",
                      r.s3 > 0 ? "Right" : "Left", percent);
    } else if (std::fabs(r.ellipticityAngle) < 3.0) {
        std::snprintf(text, sizeof text, "Linear %s\u00b0  (%d%% polarized)", wholeDegrees(r.ellipseAngle).c_str(),
                      percent);
    } else {
        std::snprintf(text, sizeof text, "Elliptical, axis %s\u00b0  (%d%% polarized)",
                      wholeDegrees(r.ellipseAngle).c_str(), percent);
    }
    return text;
}
