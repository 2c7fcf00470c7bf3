// "Place by measurement": puts the edited element a typed distance from a
// reference element, along the reference's axis or in a chosen direction,
// or turns it to face the reference. Positions are the stored (x, y) of
// both, so a lens anchored at a nodal point is placed by that point.
#pragma once

#include "app/app_state.h"

// A collapsible node of the properties panel, closed at first.
void placeByMeasurement(AppState& app, Element& edited);
