// The type sections of the properties panel: one per element type, with
// the fields that matter for that type, in physical terms.
#pragma once

#include "app/app_state.h"

// The section of the element's type; a BeamBlock and any unknown type get
// the beam block section. Called by propertiesPanel.
void typeSection(AppState& app, Element& element);

// The sections, by family; typeSection picks one.
void sourceSection(const AppState& app, Element& source);
void mirrorSection(Element& mirror);
void lensSection(AppState& app, Element& lens);
void gratingSection(AppState& app, Element& grating);
void beamSplitterSection(Element& splitter);
void dichroicSection(const AppState& app, Element& dichroic);
