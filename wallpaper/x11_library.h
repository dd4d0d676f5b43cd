#pragma once
// Xlib and RandR, loaded when the wallpaper needs them: the renderer links neither, so that
// render, hash, info and the rest run where no X library is installed. The headers give the
// types; the functions are looked up in the libraries as they are loaded.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <string>

namespace skyvale {

// The functions the X11 wallpaper calls, under their own names. Xlib's macros (RootWindow,
// DefaultScreen, XPutPixel, XDestroyImage, ...) read the fields of the display and the
// image and need none of them.
struct X11Functions {
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
    decltype(&::XInternAtom) XInternAtom = nullptr;
    decltype(&::XGetAtomName) XGetAtomName = nullptr;
    decltype(&::XGetWindowProperty) XGetWindowProperty = nullptr;
    decltype(&::XChangeProperty) XChangeProperty = nullptr;
    decltype(&::XFree) XFree = nullptr;
    decltype(&::XCreateImage) XCreateImage = nullptr;
    decltype(&::XPutImage) XPutImage = nullptr;
    decltype(&::XCreatePixmap) XCreatePixmap = nullptr;
    decltype(&::XFreePixmap) XFreePixmap = nullptr;
    decltype(&::XCreateGC) XCreateGC = nullptr;
    decltype(&::XFreeGC) XFreeGC = nullptr;
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XKillClient) XKillClient = nullptr;
    decltype(&::XSetWindowBackgroundPixmap) XSetWindowBackgroundPixmap = nullptr;
    decltype(&::XClearWindow) XClearWindow = nullptr;
    decltype(&::XSetCloseDownMode) XSetCloseDownMode = nullptr;

    decltype(&::XRRQueryExtension) XRRQueryExtension = nullptr;
    decltype(&::XRRGetMonitors) XRRGetMonitors = nullptr;
    decltype(&::XRRFreeMonitors) XRRFreeMonitors = nullptr;
};

// The two libraries and their functions, for as long as it lives: whatever came from them
// (a display, an image) must be gone before it is.
class X11Library : public X11Functions {
public:
    X11Library() = default;
    ~X11Library();
    X11Library(const X11Library&) = delete;
    X11Library& operator=(const X11Library&) = delete;

    // Loads libX11.so.6 and libXrandr.so.2 and every function. False with a message naming
    // the libraries, their packages and the loader's reason when one cannot be loaded; then
    // nothing stays loaded.
    bool load(std::string& error);

private:
    void unload();

    void* x11_ = nullptr;
    void* xrandr_ = nullptr;
};

struct DisplayCloser {
    const X11Library* xlib;
    void operator()(Display* d) const { xlib->XCloseDisplay(d); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// The libraries and the display DISPLAY names, for one call's requests.
struct X11Connection {
    X11Library xlib;
    DisplayHandle display{nullptr, DisplayCloser{&xlib}}; // closed before xlib unloads

    // Loads the libraries and opens the display; false with a message saying why not.
    bool open(std::string& error);
};

} // namespace skyvale
