// What a window manager does to the program's window, for the window tests:
// ask it to close, read its title. Kept apart so that the X headers' macros
// stay out of the tests.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW, as a window's close button does.
void askWindowToClose(unsigned long window);

// The window's UTF-8 title (_NET_WM_NAME); empty when there is none.
std::string windowTitleUtf8(unsigned long window);
