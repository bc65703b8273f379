// Sends real X input to the test's display the way a user would make it:
//   xsend close WINDOW-ID       the window manager's close (WM_DELETE_WINDOW)
//   xsend keys DELAY-MS SYM...  press and release each key symbol's key
//                               through XTEST, with no modifier added (a
//                               right Shift is the right Shift alone)
//   xsend cursor                the cursor the server shows now (XFixes):
//                               "hot X Y size W H", then H rows of '.'
//                               (transparent), 'k' (black), 'w' (white) or
//                               '?' (anything else)
//   xsend icon WINDOW-ID        the window's icon (_NET_WM_ICON): "size W H"
//                               of its first image, then its rows as above,
//                               'c' for any other colour
//   xsend shot WINDOW-ID FILE   what the window shows, as a binary PPM
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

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

char cursorPixel(unsigned long argb) {
    const unsigned alpha = (argb >> 24) & 0xFF, rgb = argb & 0xFFFFFF;
    if (alpha == 0) return '.';
    if (alpha == 0xFF && rgb == 0) return 'k';
    if (alpha == 0xFF && rgb == 0xFFFFFF) return 'w';
    return '?';
}

int printCursor(Display* display) {
    XFixesCursorImage* c = XFixesGetCursorImage(display);
    if (!c) {
        std::fprintf(stderr, "xsend: no cursor image\n");
        return 1;
    }
    std::printf("hot %d %d size %d %d\n", c->xhot, c->yhot, c->width, c->height);
    for (int y = 0; y < c->height; ++y) {
        for (int x = 0; x < c->width; ++x) std::putchar(cursorPixel(c->pixels[y * c->width + x]));
        std::putchar('\n');
    }
    XFree(c);
    return 0;
}

int printIcon(Display* display, const char* id) {
    const Window window = Window(std::strtoul(id, nullptr, 0));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, window, icon, 0, 1 << 20, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success || !data || format != 32 || count < 2) {
        std::fprintf(stderr, "xsend: the window has no icon\n");
        if (data) XFree(data);
        return 1;
    }
    const unsigned long* v = reinterpret_cast<const unsigned long*>(data);  // 32-bit items come as longs
    const unsigned long w = v[0], h = v[1];
    if (count < 2 + w * h) {
        XFree(data);
        return 1;
    }
    std::printf("size %lu %lu\n", w, h);
    for (unsigned long y = 0; y < h; ++y) {
        for (unsigned long x = 0; x < w; ++x) {
            const char c = cursorPixel(v[2 + y * w + x] & 0xFFFFFFFFul);
            std::putchar(c == '?' ? 'c' : c);
        }
        std::putchar('\n');
    }
    XFree(data);
    return 0;
}

int writeShot(Display* display, const char* id, const char* path) {
    const Window window = Window(std::strtoul(id, nullptr, 0));
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return 1;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "xsend: the window cannot be read\n");
        return 1;
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        XDestroyImage(image);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);  // 24-bit TrueColor
            const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            std::fwrite(rgb, 1, 3, out);
        }
    XDestroyImage(image);
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool keys = argc >= 3 && std::strcmp(argv[1], "keys") == 0;
    const bool cursor = argc == 2 && std::strcmp(argv[1], "cursor") == 0;
    const bool icon = argc == 3 && std::strcmp(argv[1], "icon") == 0;
    const bool shot = argc == 4 && std::strcmp(argv[1], "shot") == 0;
    if (!close && !keys && !cursor && !icon && !shot) {
        std::fprintf(stderr,
                     "usage: xsend close WINDOW-ID | keys DELAY-MS KEYSYM... | cursor | icon WINDOW-ID | shot WINDOW-ID FILE\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xsend: no display\n");
        return 1;
    }
    const int rc = shot     ? writeShot(display, argv[2], argv[3])
                   : icon   ? printIcon(display, argv[2])
                   : cursor ? printCursor(display)
                   : close ? closeWindow(display, argv[2])
                           : pressKeys(display, std::atoi(argv[2]), argv + 3, argc - 3);
    XCloseDisplay(display);
    return rc;
}
