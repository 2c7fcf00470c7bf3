// The 25 ready-made element kinds of the palette, the "Add" menu and the
// examples, and the creation of an element from one of them.
#pragma once

#include <vector>

#include "model/element.h"

struct CatalogueEntry {
    const char* label = "";  // short palette caption
    const char* group = "";  // a new group starts where this differs from the previous entry
};

// The fixed, ordered list; entries are addressed by index.
const std::vector<CatalogueEntry>& elementCatalogue();

// A normalized element of that kind with id 0 and an empty name; an index
// outside 0..23 gives the polarizing cube beam splitter of entry 24.
Element createElement(int index);
