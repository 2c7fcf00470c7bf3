/*
 * Reaches another program's window over an X connection opened and closed within each call, to ask
 * it to close or to read its title.
 */
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window that is gone (the program ended) is an answer, not a reason to
// end the test process, which Xlib's default handler would do.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Null when no display can be reached. The error handler is process-wide and stays installed after
// the connection closes.
Display* openDisplay() {
    XSetErrorHandler(ignoreErrors);
    return XOpenDisplay(nullptr);
}

}  // namespace

void askWindowToClose(unsigned long window) {
    Display* display = openDisplay();
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers this to the client that created the window,
    // which decides itself whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

std::string windowTitleUtf8(unsigned long window) {
    Display* display = openDisplay();
    if (!display) return "";
    std::string text;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes; a window already gone
    // gives an empty title.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    XCloseDisplay(display);
    return text;
}
