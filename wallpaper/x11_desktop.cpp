// The X11 desktop: the pictures composed into one image of the screen, in a root pixmap
// kept after the program ends. Xlib and RandR are loaded for each call (wallpaper/x11_library.h).
#include <X11/Xatom.h>

#include "frontend/channel_masks.h"
#include "wallpaper/desktop.h"
#include "wallpaper/x11_library.h"
#include "wallpaper/x11_monitors.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace skyvale {

namespace {

// The first error the server reports while a request of ours is checked. Xlib's handler
// takes no state of ours, so this is the one place it can go.
int firstError = 0;
int keepFirstError(Display*, XErrorEvent* event)
{
    if (!firstError)
        firstError = event->error_code;
    return 0;
}

// The pixmap a root property names, or 0.
Pixmap rootPixmap(const X11Library& xlib, Display* display, Window root, const char* name)
{
    const Atom atom = xlib.XInternAtom(display, name, True);
    if (atom == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    if (xlib.XGetWindowProperty(display, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data)
        pixmap = *reinterpret_cast<Pixmap*>(data);
    if (data)
        xlib.XFree(data);
    return pixmap;
}

// The root window's background: image (the screen's size) in a pixmap kept after the
// program ends, named by _XROOTPMAP_ID and ESETROOT_PMAP_ID; the pixmap they named before
// is freed.
bool setX11Background(const DibImage& image, std::string& error)
{
    X11Connection x;
    if (!x.open(error))
        return false;
    const X11Library& xlib = x.xlib;
    Display* d = x.display.get();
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
    XImage* frame = xlib.XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(image.width),
                                      unsigned(image.height), 32, 0);
    if (!frame) {
        error = "not enough memory for the screen's image";
        return false;
    }
    frame->data = static_cast<char*>(std::malloc(size_t(frame->bytes_per_line) * size_t(image.height)));
    if (!frame->data) {
        XDestroyImage(frame);
        error = "not enough memory for the screen's image";
        return false;
    }
    const TrueColourPacker packer(visual->red_mask, visual->green_mask, visual->blue_mask);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.at(0, y);
        for (int32_t x = 0; x < image.width; ++x, p += 3)
            XPutPixel(frame, x, y, packer.pixel(p[2], p[1], p[0]));
    }

    XErrorHandler previous = xlib.XSetErrorHandler(keepFirstError);
    firstError = 0;
    const Pixmap pixmap = xlib.XCreatePixmap(d, root, unsigned(image.width), unsigned(image.height), unsigned(depth));
    GC gc = xlib.XCreateGC(d, pixmap, 0, nullptr);
    xlib.XPutImage(d, pixmap, gc, frame, 0, 0, 0, 0, unsigned(image.width), unsigned(image.height));
    xlib.XFreeGC(d, gc);
    XDestroyImage(frame);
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
    for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        xlib.XChangeProperty(d, root, xlib.XInternAtom(d, property, False), XA_PIXMAP, 32, PropModeReplace, id, 1);
    xlib.XSetWindowBackgroundPixmap(d, root, pixmap);
    xlib.XClearWindow(d, root);
    // The pixmap outlives this connection, until the next setter kills it as above.
    xlib.XSetCloseDownMode(d, RetainPermanent);
    xlib.XSync(d, False);
    xlib.XSetErrorHandler(previous);
    // A stale id from a server reset is no failure: there was nothing left to free.
    if (firstError && firstError != BadValue) {
        error = "the X server refused the background (error " + std::to_string(firstError) + ")";
        return false;
    }
    return true;
}

class X11Desktop : public Desktop {
public:
    bool findMonitors(std::vector<Monitor>& monitors, std::string& error) override
    {
        return x11Monitors(monitors, screen_, error);
    }

    // A file per picture, and the root window painted from them.
    std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) override
    {
        return filePerPicture(plan, folder);
    }

    std::vector<std::string> settings(const WallpaperPlan&, const std::vector<WallpaperFile>&) const override
    {
        return {"set X11 root window background " + std::to_string(screen_.width) + "x" +
                std::to_string(screen_.height) + " (_XROOTPMAP_ID, ESETROOT_PMAP_ID)"};
    }

    bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>&, const std::vector<const DibImage*>& pictures,
              std::string& error) override
    {
        DibImage whole;
        return composeDesktop(plan, pictures, screen_, whole, error) && setX11Background(whole, error);
    }

    // The background is replaced in one step, after everything that can fail.
    void putBack() override {}

private:
    ScreenRect screen_; // the X screen, which the root window covers
};

} // namespace

std::unique_ptr<Desktop> makeX11Desktop()
{
    return std::make_unique<X11Desktop>();
}

} // namespace skyvale
