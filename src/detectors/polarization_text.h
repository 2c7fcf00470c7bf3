// One-line description of a detector's polarization state, as the detector
// window and the readouts show it.
#pragma once

#include <string>

#include "detectors/readout.h"

std::string describePolarization(const DetectorReadout& readout);
