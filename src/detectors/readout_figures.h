// The figures a readout derives from its sums, as pure functions: the peak
// and width of the profile, the Stokes figures of the summed coherency, the
// fringe visibility of a coherent sum and the spectrometer's dispersion fit.
#pragma once

#include <vector>

#include "detectors/coherent.h"
#include "detectors/readout.h"
#include "optics/jones.h"

struct PeakAndWidth {
    double peakIrradiance = 0;  // mW per mm
    double fwhm = 0;            // mm, whole pixels; 0 for a dark sensor
};

// Peak of the profile (the first of equal maxima) and the run of pixels
// around it holding at least half of it; w is the pixel width in mm.
PeakAndWidth peakAndWidth(const std::vector<float>& profile, double w);

// Power-weighted sum of the received light's coherency matrices, p·T·C·T^H.
struct CoherencySum {
    double xx = 0, yy = 0;
    Complex xy{0, 0};
};

// Adds a hit of power p whose path has Jones matrix T, from a source of
// coherency C.
void addCoherency(CoherencySum& sum, double p, const Jones& T, const Coherency& C);

struct StokesFigures {
    bool valid = false;  // false when no polarized power was received
    double s1 = 0, s2 = 0, s3 = 0;
    double degreeOfPolarization = 0;
    double ellipseAngle = 0;      // degrees, -90..90
    double ellipticityAngle = 0;  // degrees, -45..45, positive right-handed
};

StokesFigures stokesFigures(const CoherencySum& sum);

// (max - min) / (max + min) of the ratio with / without interference over
// the pixels holding more than a fifth of the brightest incoherent pixel.
double fringeVisibility(const CoherentSum& sum);

struct DispersionFit {
    bool valid = false;
    bool reversed = false;         // wavelength falls along the face
    double wavelengthAtStart = 0;  // nm at pos = -size/2
    double wavelengthAtEnd = 0;    // nm at pos = +size/2
};

// Power-weighted straight line of position against wavelength through the
// spectrum lines (ascending wavelength). It counts as a spectrometer only
// when the line fits well (r² > 0.9) and the lines spread over more than
// three pixels of width w on a sensor `size` wide.
DispersionFit fitDispersion(const std::vector<SpectrumLine>& lines, double size, double w);
