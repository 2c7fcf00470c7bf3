// A section title: 4 px of space, then the title in the accent colour
// followed by a horizontal line across the rest of the row.
#pragma once

void sectionHeader(const char* title);
