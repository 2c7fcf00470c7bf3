// Which element a screen point touches: the element's body box, with thin
// bodies widened to 6 px and a 5 px margin all round.
#pragma once

#include "model/element.h"
#include "ui/bench_view.h"

bool hitTestElement(const BenchView& view, const Element& element, ScreenPoint pointer);

// True when the pointer lies within 9 px of one of the four corner handles
// of the element's selection box (the rotation handles).
bool cornerHandleHit(const BenchView& view, const Element& element, ScreenPoint pointer);
