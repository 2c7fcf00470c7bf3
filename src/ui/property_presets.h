// Ready-made choices of the properties panel: laser lines for a single
// wavelength, lamps for a line spectrum, and dichroic coatings. Each lamp
// or coating replaces the whole list it is chosen for.
#pragma once

struct LaserLinePreset {
    const char* name;
    double wavelength;  // nm
};

inline constexpr LaserLinePreset laserLinePresets[] = {
    {"405 nm diode", 405},   {"450 nm diode", 450},       {"488 nm argon", 488},
    {"532 nm DPSS", 532},    {"589 nm sodium", 589},      {"632.8 nm HeNe", 632.8},
    {"650 nm diode", 650},   {"780 nm diode", 780},       {"1064 nm Nd:YAG", 1064},
};

struct LampPreset {
    const char* name;
    double lines[5];  // nm, the first `count`
    int count;
};

inline constexpr LampPreset lampPresets[] = {
    {"Mercury lamp", {404.7, 435.8, 546.1, 577.0, 579.1}, 5},
    {"Sodium doublet", {589.0, 589.6}, 2},
    {"Hydrogen (Balmer)", {410.2, 434.0, 486.1, 656.3}, 4},
    {"Neon (strong lines)", {585.2, 614.3, 640.2, 703.2}, 4},
    {"RGB lasers", {450, 532, 635}, 3},
};

struct DichroicPreset {
    const char* name;
    double bands[2][2];  // nm (low, high), the first `count`
    int count;
};

inline constexpr DichroicPreset dichroicPresets[] = {
    {"Reflect blue (400-490 nm)", {{400, 490}}, 1},
    {"Reflect green (500-570 nm)", {{500, 570}}, 1},
    {"Reflect red (600-700 nm)", {{600, 700}}, 1},
    {"Long-pass 550 nm (reflects below)", {{200, 550}}, 1},
    {"Short-pass 650 nm (reflects above)", {{650, 2000}}, 1},
    {"Notch: reflect 532 nm", {{522, 542}}, 1},
    {"Dual band: blue + red", {{400, 480}, {620, 700}}, 2},
};
