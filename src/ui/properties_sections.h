// The type sections of the properties panel: one per element type, with
// the fields that matter for that type.
#pragma once

#include "app/app_state.h"

// The section of the element's type; a BeamBlock and any unknown type get
// the beam block section. Called by propertiesPanel.
void typeSection(AppState& app, Element& element);
