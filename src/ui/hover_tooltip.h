// Tooltips that appear only after the pointer has rested on an item for a
// moment, like the usual desktop hover delay.
#pragma once

// Seconds of continuous hover before a delayed tooltip shows.
constexpr float kTooltipDelay = 0.5f;

// True when the last item has been hovered for at least kTooltipDelay seconds.
bool hoveredLongEnough();

// The GUI time at which the tooltip of the item hovered this frame shows,
// while it is still waiting for the delay; infinity otherwise. The main loop
// wakes for it when it rests.
double pendingTooltipTime();

// Shows text as a tooltip for the last item once it has been hovered long enough.
void delayedTooltip(const char* text);
