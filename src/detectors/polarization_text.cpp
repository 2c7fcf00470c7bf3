#include "detectors/polarization_text.h"

#include <cmath>
#include <cstdio>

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
        std::snprintf(text, sizeof text, "Linear %.0f\u00b0  (%d%% polarized)", r.ellipseAngle,
                      percent);
    } else {
        std::snprintf(text, sizeof text, "Elliptical, axis %.0f\u00b0  (%d%% polarized)",
                      r.ellipseAngle, percent);
    }
    return text;
}
