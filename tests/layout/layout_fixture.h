// A one-laser bench and a whole-file reader shared by the layout tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "model/catalogue.h"
#include "model/element.h"

inline Bench laserBench() {
    Bench b;
    Element e = createElement(2);
    e.name = "HeNe laser";
    e.x = 76.2;
    e.y = 101.6;
    addElement(b, e);
    return b;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
