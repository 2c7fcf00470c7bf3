// The program's window with its OpenGL 3.3 core context, multisampled only
// where that pays: on graphics hardware 4x, on a software renderer none (it
// would cost about half of every frame there, while the GUI library's own
// anti-aliasing already smooths the edges).
#pragma once

struct GLFWwindow;

// True for the renderer strings of the software rasterizers (Mesa's
// llvmpipe, softpipe, SWR and swrast, the generic ones of Windows and macOS);
// false for hardware and for an unknown or missing string.
bool isSoftwareRenderer(const char* renderer);

// Creates the 1520 x 920 main window, or returns null. LUMESTACK_TEST_MSAA=0
// or 4 overrides the choice (to compare both on one machine).
GLFWwindow* createMainWindow();
