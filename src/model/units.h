// Unit constants shared by every layer: pi, degree conversion and the inch.
// Stored lengths are millimetres and angles degrees; these convert.
#pragma once

#include <numbers>

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;
inline constexpr double kMmPerInch = 25.4;
