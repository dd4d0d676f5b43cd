// The X11 desktop: monitors from RandR, the background in a retained root pixmap.
#include "cli/wallpaper_desktops.h"

#ifdef SKYVALE_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The first error the server reports while a request of ours is checked.
int firstError = 0;
// Xlib's own handler would end the program on an error. The first code is kept because later ones
// are often its consequences: a pixmap that could not be made also fails the requests that draw
// into it.
int keepFirstError(Display*, XErrorEvent* event)
{
    if (!firstError)
        firstError = event->error_code;
    return 0;
}

// Closes the connection on each way out of a function. For setX11Background this is also the
// moment the close-down mode takes effect.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// On failure the handle is empty and error is filled. An empty DISPLAY is reported like an unset
// one, since neither names a display.
DisplayHandle openDisplay(std::string& error)
{
    const char* name = std::getenv("DISPLAY");
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        error = name && *name ? std::string("cannot open the X display '") + name + "'"
                              : std::string("no X display: DISPLAY is not set");
    return display;
}

// The pixmap a root property names, or 0.
Pixmap rootPixmap(Display* display, Window root, const char* name)
{
    // True asks for an existing atom only: a name the server has never seen cannot be on the root
    // window, and none is created by asking.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    // One 32-bit item is requested, but Xlib hands such items back as longs, which is why data can
    // be read as a Pixmap. Data can be allocated even when the type does not match, so it is freed
    // outside this test.
    if (XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    if (data)
        XFree(data);
    return pixmap;
}

// The position of a mask's lowest set bit: 0xF800 gives 11 and 0x001F gives 0. Testing mask itself
// keeps a zero mask from looping forever.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

bool x11Monitors(std::vector<Monitor>& monitors, ScreenRect& screen, std::string& error)
{
    DisplayHandle display = openDisplay(error);
    if (!display)
        return false;
    Display* d = display.get();
    const int number = DefaultScreen(d);
    screen = {0, 0, DisplayWidth(d, number), DisplayHeight(d, number)};
    monitors.clear();
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(d, &eventBase, &errorBase)) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(d, RootWindow(d, number), True, &count);
        for (int i = 0; i < count; ++i) {
            // A monitor without a name atom is called by its place in the list, counted from 1:
            // "monitor1".
            char* name = info[i].name != None ? XGetAtomName(d, info[i].name) : nullptr;
            Monitor m{name ? name : "monitor" + std::to_string(i + 1),
                      {info[i].x, info[i].y, info[i].width, info[i].height}};
            if (name)
                XFree(name);
            // The primary monitor first: it shows picture N.
            if (info[i].primary)
                monitors.insert(monitors.begin(), m);
            else
                monitors.push_back(m);
        }
        if (info)
            XRRFreeMonitors(info);
    }
    // Reached without RandR as well as when it lists nothing, so a successful call gives at least
    // one monitor.
    if (monitors.empty())
        monitors.push_back({"screen", screen});
    return true;
}

bool setX11Background(const DibImage& image, std::string& error)
{
    DisplayHandle display = openDisplay(error);
    if (!display)
        return false;
    Display* d = display.get();
    const int number = DefaultScreen(d);
    const Window root = RootWindow(d, number);
    Visual* visual = DefaultVisual(d, number);
    const int depth = DefaultDepth(d, number);
    // The pixel loop below puts colours together from the visual's masks, which works for
    // TrueColor and not for visuals that go through a colour table.
    if (visual->c_class != TrueColor || depth < 15) {
        error = "the X screen is not a true-colour one (depth " + std::to_string(depth) + ")";
        return false;
    }
    // This is a new connection, so the size is the current one and may differ from what
    // x11Monitors reported earlier. The check also keeps the frame and the root window the same
    // size.
    if (image.width != DisplayWidth(d, number) || image.height != DisplayHeight(d, number)) {
        error = "the X screen changed size while the pictures were painted";
        return false;
    }
    // The last argument, 0, lets Xlib work out the bytes per line, padded to 32 bits; the buffer
    // below is sized from that.
    XImage* frame = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(image.width),
                                 unsigned(image.height), 32, 0);
    if (!frame) {
        error = "not enough memory for the screen's image";
        return false;
    }
    // The buffer must come from malloc, because XDestroyImage frees it together with the
    // structure.
    frame->data = static_cast<char*>(std::malloc(size_t(frame->bytes_per_line) * size_t(image.height)));
    if (!frame->data) {
        XDestroyImage(frame);
        error = "not enough memory for the screen's image";
        return false;
    }
    const int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask), bs = shiftOf(visual->blue_mask);
    // The bits to drop from an 8-bit colour to fit its mask. A red mask of 0xF800 has 5 bits, so
    // rb is 3 and rs is 11: red 200 becomes 25, placed as 25 << 11 = 51200. An 8-bit mask drops
    // none.
    const int rb = 8 - std::min(8, __builtin_popcountl(visual->red_mask));
    const int gb = 8 - std::min(8, __builtin_popcountl(visual->green_mask));
    const int bb = 8 - std::min(8, __builtin_popcountl(visual->blue_mask));
    for (int32_t y = 0; y < image.height; ++y) {
        // Pixels are three bytes in the order blue, green, red, so p[2] goes to the red mask.
        // Asking for each row by y leaves the row order and padding to the image.
        const uint8_t* p = image.at(0, y);
        for (int32_t x = 0; x < image.width; ++x, p += 3)
            XPutPixel(frame, x, y,
                      (static_cast<unsigned long>(p[2] >> rb) << rs) | (static_cast<unsigned long>(p[1] >> gb) << gs) |
                          (static_cast<unsigned long>(p[0] >> bb) << bs));
    }

    // The handler is one for the whole process, so the previous one is kept and put back on both
    // ways out.
    XErrorHandler previous = XSetErrorHandler(keepFirstError);
    firstError = 0;
    const Pixmap pixmap = XCreatePixmap(d, root, unsigned(image.width), unsigned(image.height), unsigned(depth));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, frame, 0, 0, 0, 0, unsigned(image.width), unsigned(image.height));
    XFreeGC(d, gc);
    XDestroyImage(frame);
    // Requests are buffered and their errors arrive later; the sync waits until the server has
    // handled them all, so firstError can be trusted. Up to here the visible background is
    // untouched.
    XSync(d, False);
    if (firstError) {
        XSetErrorHandler(previous);
        error = "the X server could not hold the picture (error " + std::to_string(firstError) + ")";
        XFreePixmap(d, pixmap);
        return false;
    }
    // The pixmap a background setter left behind is freed by ending its retained
    // connection; only when both properties name it, as setters that expect this do.
    const Pixmap shown = rootPixmap(d, root, "_XROOTPMAP_ID");
    // The old ids have to be read before the properties are rewritten below, after which they
    // would name the new pixmap.
    if (shown && shown == rootPixmap(d, root, "ESETROOT_PMAP_ID"))
        XKillClient(d, shown);
    // Format 32 data is passed to Xlib as longs, and a Pixmap is one, so its address serves
    // directly.
    const unsigned char* id = reinterpret_cast<const unsigned char*>(&pixmap);
    XChangeProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace, id, 1);
    XChangeProperty(d, root, XInternAtom(d, "ESETROOT_PMAP_ID", False), XA_PIXMAP, 32, PropModeReplace, id, 1);
    XSetWindowBackgroundPixmap(d, root, pixmap);
    // A new background pixmap does not repaint the window by itself; clearing it makes the picture
    // appear.
    XClearWindow(d, root);
    // The pixmap outlives this connection, until the next setter kills it as above.
    XSetCloseDownMode(d, RetainPermanent);
    XSync(d, False);
    XSetErrorHandler(previous);
    // A stale id from a server reset is no failure: there was nothing left to free.
    if (firstError && firstError != BadValue) {
        error = "the X server refused the background (error " + std::to_string(firstError) + ")";
        return false;
    }
    return true;
}

#else

bool x11Monitors(std::vector<Monitor>&, ScreenRect&, std::string& error)
{
    error = "this build of skyvale has no X11 support (it needs libx11-dev and libxrandr-dev)";
    return false;
}

bool setX11Background(const DibImage&, std::string& error)
{
    error = "this build of skyvale has no X11 support";
    return false;
}

#endif
