// Sends real X input to the test's display the way a user would make it:
//   xsend close WINDOW-ID       the window manager's close (WM_DELETE_WINDOW)
//   xsend keys DELAY-MS SYM...  press and release each key symbol's key
//                               through XTEST, with no modifier added (a
//                               right Shift is the right Shift alone)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int closeWindow(Display* display, const char* id) {
    const Window window = Window(std::strtoul(id, nullptr, 0));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
    return sent ? 0 : 1;
}

int pressKeys(Display* display, int delayMs, char** names, int count) {
    for (int i = 0; i < count; ++i) {
        const KeySym sym = XStringToKeysym(names[i]);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code) {
            std::fprintf(stderr, "xsend: no key for '%s'\n", names[i]);
            return 1;
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        usleep(useconds_t(delayMs) * 1000);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool keys = argc >= 3 && std::strcmp(argv[1], "keys") == 0;
    if (!close && !keys) {
        std::fprintf(stderr, "usage: xsend close WINDOW-ID | xsend keys DELAY-MS KEYSYM...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xsend: no display\n");
        return 1;
    }
    const int rc = close ? closeWindow(display, argv[2]) : pressKeys(display, std::atoi(argv[2]), argv + 3, argc - 3);
    XCloseDisplay(display);
    return rc;
}
