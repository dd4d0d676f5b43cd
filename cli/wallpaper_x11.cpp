// The X11 desktop: monitors from RandR, the background in a retained root pixmap. Xlib
// and RandR are loaded for each call (cli/x11_library.h).
#include "cli/wallpaper_desktops.h"

#ifdef SKYVALE_HAVE_X11
#include <X11/Xatom.h>

#include "cli/x11_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The first error the server reports while a request of ours is checked. Xlib's handler
// takes no state of ours, so this is the one place it can go.
int firstError = 0;
// Xlib's default handler ends the process on a protocol error; with this one installed the program
// carries on and the caller reads the code afterwards. Xlib ignores the returned value.
int keepFirstError(Display*, XErrorEvent* event)
{
    // Later errors are often consequences: if the pixmap was never created, the graphics context
    // and the upload that use it fail too, and only the first code tells the cause.
    if (!firstError)
        firstError = event->error_code;
    return 0;
}

// Closing goes through the loaded library, so both callers declare their X11Library before the
// handle: locals are destroyed in reverse order, and the display closes while the library object
// still exists.
struct DisplayCloser {
    const X11Library* xlib;
    void operator()(Display* d) const { xlib->XCloseDisplay(d); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The display, or null after saying why; xlib must outlive it.
DisplayHandle openDisplay(const X11Library& xlib, std::string& error)
{
    // Read only for the message; XOpenDisplay looks DISPLAY up itself when given null.
    const char* name = std::getenv("DISPLAY");
    DisplayHandle display(xlib.XOpenDisplay(nullptr), DisplayCloser{&xlib});
    if (!display)
        error = name && *name ? std::string("cannot open the X display '") + name + "'"
                              : std::string("no X display: DISPLAY is not set");
    return display;
}

// The pixmap a root property names, or 0.
Pixmap rootPixmap(const X11Library& xlib, Display* display, Window root, const char* name)
{
    // True looks the atom up without creating it; a name the server has never seen cannot be a
    // property of the root.
    const Atom atom = xlib.XInternAtom(display, name, True);
    if (atom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    // Xlib hands back format 32 items as an array of unsigned long, even where that is 64 bits
    // wide, so the value can be read as a Pixmap directly.
    if (xlib.XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    // Freed outside the test above, because Xlib can return data even when the type or count is
    // not the one wanted.
    if (data)
        xlib.XFree(data);
    return pixmap;
}

// The position of the mask's lowest set bit: 0x07e0 gives 5. A zero mask gives 0 instead of
// looping forever.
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

// Failures return before either output is written; on success the old list is replaced and holds
// at least one monitor.
bool x11Monitors(std::vector<Monitor>& monitors, ScreenRect& screen, std::string& error)
{
    X11Library xlib;
    if (!xlib.load(error))
        return false;
    DisplayHandle display = openDisplay(xlib, error);
    if (!display)
        return false;
    Display* d = display.get();
    const int number = DefaultScreen(d);
    screen = {0, 0, DisplayWidth(d, number), DisplayHeight(d, number)};
    monitors.clear();
    int eventBase = 0, errorBase = 0;
    if (xlib.XRRQueryExtension(d, &eventBase, &errorBase)) {
        int count = 0;
        XRRMonitorInfo* info = xlib.XRRGetMonitors(d, RootWindow(d, number), True, &count);
        for (int i = 0; i < count; ++i) {
            // A monitor without a name atom is called by its place in the server's list, counted
            // from 1, such as "monitor1".
            char* name = info[i].name != None ? xlib.XGetAtomName(d, info[i].name) : nullptr;
            Monitor m{name ? name : "monitor" + std::to_string(i + 1),
                      {info[i].x, info[i].y, info[i].width, info[i].height}};
            if (name)
                xlib.XFree(name);
            // The primary monitor first: it shows picture N.
            if (info[i].primary)
                monitors.insert(monitors.begin(), m);
            else
                monitors.push_back(m);
        }
        if (info)
            xlib.XRRFreeMonitors(info);
    }
    if (monitors.empty())
        monitors.push_back({"screen", screen});
    return true;
}

// The picture is converted in memory and uploaded to a new pixmap, and the root window is touched
// only once the server has accepted it.
bool setX11Background(const DibImage& image, std::string& error)
{
    X11Library xlib;
    if (!xlib.load(error))
        return false;
    DisplayHandle display = openDisplay(xlib, error);
    if (!display)
        return false;
    Display* d = display.get();
    const int number = DefaultScreen(d);
    const Window root = RootWindow(d, number);
    Visual* visual = DefaultVisual(d, number);
    const int depth = DefaultDepth(d, number);
    if (visual->c_class != TrueColor || depth < 15) {
        error = "the X screen is not a true-colour one (depth " + std::to_string(depth) + ")";
        return false;
    }
    if (image.width != DisplayWidth(d, number) || image.height != DisplayHeight(d, number)) {
        error = "the X screen changed size while the pictures were painted";
        return false;
    }
    // With no data and a line length of 0, Xlib works out bytes_per_line from the width and the
    // 32-bit padding, which the allocation below then uses.
    XImage* frame = xlib.XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(image.width),
                                      unsigned(image.height), 32, 0);
    if (!frame) {
        error = "not enough memory for the screen's image";
        return false;
    }
    // Must come from malloc: XDestroyImage releases the pixels with free, along with the image.
    frame->data = static_cast<char*>(std::malloc(size_t(frame->bytes_per_line) * size_t(image.height)));
    if (!frame->data) {
        XDestroyImage(frame);
        error = "not enough memory for the screen's image";
        return false;
    }
    // On a 5-6-5 screen the red mask 0xf800 gives shift 11 and, having five bits, drops 3: a red
    // of 255 becomes 31, placed at 0xf800.
    const int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask), bs = shiftOf(visual->blue_mask);
    const int rb = 8 - std::min(8, __builtin_popcountl(visual->red_mask));
    const int gb = 8 - std::min(8, __builtin_popcountl(visual->green_mask));
    const int bb = 8 - std::min(8, __builtin_popcountl(visual->blue_mask));
    for (int32_t y = 0; y < image.height; ++y) {
        // Each row is addressed afresh, so padding at the end of a row does no harm. Pixels are
        // three bytes in the order blue, green, red.
        const uint8_t* p = image.at(0, y);
        for (int32_t x = 0; x < image.width; ++x, p += 3)
            XPutPixel(frame, x, y,
                      (static_cast<unsigned long>(p[2] >> rb) << rs) | (static_cast<unsigned long>(p[1] >> gb) << gs) |
                          (static_cast<unsigned long>(p[0] >> bb) << bs));
    }

    // The handler belongs to the whole process, not to this display, so the previous one is kept
    // to be put back.
    XErrorHandler previous = xlib.XSetErrorHandler(keepFirstError);
    firstError = 0;
    // Returns an id at once without waiting for the server; a refusal shows up only as an error at
    // the XSync below.
    const Pixmap pixmap = xlib.XCreatePixmap(d, root, unsigned(image.width), unsigned(image.height), unsigned(depth));
    GC gc = xlib.XCreateGC(d, pixmap, 0, nullptr);
    xlib.XPutImage(d, pixmap, gc, frame, 0, 0, 0, 0, unsigned(image.width), unsigned(image.height));
    xlib.XFreeGC(d, gc);
    XDestroyImage(frame);
    // Waits until the server has handled everything queued, so that any error has reached
    // firstError before it is tested.
    xlib.XSync(d, False);
    if (firstError) {
        xlib.XSetErrorHandler(previous);
        error = "the X server could not hold the picture (error " + std::to_string(firstError) + ")";
        xlib.XFreePixmap(d, pixmap);
        return false;
    }
    // The pixmap a background setter left behind is freed by ending its retained
    // connection; only when both properties name it, as setters that expect this do.
    const Pixmap shown = rootPixmap(xlib, d, root, "_XROOTPMAP_ID");
    if (shown && shown == rootPixmap(xlib, d, root, "ESETROOT_PMAP_ID"))
        xlib.XKillClient(d, shown);
    const unsigned char* id = reinterpret_cast<const unsigned char*>(&pixmap);
    // Runs after the old ids were read, since replacing the properties loses them. Format 32 data
    // is passed as longs, which is why the address of the Pixmap itself will do.
    for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        xlib.XChangeProperty(d, root, xlib.XInternAtom(d, property, False), XA_PIXMAP, 32, PropModeReplace, id, 1);
    // Setting the background draws nothing by itself; the clear that follows repaints the root
    // with it.
    xlib.XSetWindowBackgroundPixmap(d, root, pixmap);
    xlib.XClearWindow(d, root);
    // The pixmap outlives this connection, until the next setter kills it as above.
    xlib.XSetCloseDownMode(d, RetainPermanent);
    // Errors from the kill, the properties and the background must arrive while keepFirstError is
    // still installed.
    xlib.XSync(d, False);
    xlib.XSetErrorHandler(previous);
    // A stale id from a server reset is no failure: there was nothing left to free.
    if (firstError && firstError != BadValue) {
        error = "the X server refused the background (error " + std::to_string(firstError) + ")";
        return false;
    }
    return true;
}

#else

// Built without SKYVALE_HAVE_X11, both calls keep their signatures, so callers need no condition
// of their own; they get the ordinary failure and untouched outputs.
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
