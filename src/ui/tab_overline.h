// The accent line along the top of the selected tab. This GUI library
// version draws the selected tab in the window colour and marks it no
// further, so nothing would show which tab is open.
#pragma once

// Call right after BeginTabItem returned true: draws the line on that tab,
// in the full accent while the tab's window has the focus and dimmed while
// it has not, with the style's overline thickness.
void markSelectedTab();
