// Xlib and RandR loaded at run time, for the X11 and GNOME wallpaper only.
#include "wallpaper/x11_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace skyvale {

namespace {

// The loader's reason for the last failure, as one line.
std::string loaderError()
{
    // dlerror() also clears the error it returns, so a second call for the same failure would find
    // none.
    const char* reason = dlerror();
    std::string text = reason ? reason : "unknown reason";
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Function is deduced from the member passed in, so the address gets that member's exact type. On
// failure the member is left null and reason is set.
template <typename Function>
bool resolve(void* library, const char* name, Function& function, std::string& reason)
{
    // Drops an error left by an earlier call, so that loaderError() reports this lookup's.
    dlerror();
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        reason = loaderError();
    return function != nullptr;
}

} // namespace

// Each name once, so that a member cannot be looked up under another function's name.
#define SKYVALE_RESOLVE(library, function) resolve(library, #function, function, reason)

bool X11Library::load(std::string& error)
{
    // A repeated load starts from nothing, so the handles of the one before are not leaked.
    unload();
    std::string reason;
    // The sonames of the runtime packages: the unversioned names come with the -dev ones only.
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    // Taken at once, before another loader call can replace the message.
    if (!x11_)
        reason = loaderError();
    if (x11_) {
        xrandr_ = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!xrandr_)
            reason = loaderError();
    }
    // The chain stops at the first library or function that fails, so reason tells of that one and
    // is not overwritten by later lookups.
    const bool loaded =
        x11_ && xrandr_ && SKYVALE_RESOLVE(x11_, XOpenDisplay) && SKYVALE_RESOLVE(x11_, XCloseDisplay) &&
        SKYVALE_RESOLVE(x11_, XInternAtom) && SKYVALE_RESOLVE(x11_, XGetAtomName) &&
        SKYVALE_RESOLVE(x11_, XGetWindowProperty) && SKYVALE_RESOLVE(x11_, XChangeProperty) &&
        SKYVALE_RESOLVE(x11_, XFree) && SKYVALE_RESOLVE(x11_, XCreateImage) && SKYVALE_RESOLVE(x11_, XPutImage) &&
        SKYVALE_RESOLVE(x11_, XCreatePixmap) && SKYVALE_RESOLVE(x11_, XFreePixmap) &&
        SKYVALE_RESOLVE(x11_, XCreateGC) && SKYVALE_RESOLVE(x11_, XFreeGC) &&
        SKYVALE_RESOLVE(x11_, XSetErrorHandler) && SKYVALE_RESOLVE(x11_, XSync) &&
        SKYVALE_RESOLVE(x11_, XKillClient) && SKYVALE_RESOLVE(x11_, XSetWindowBackgroundPixmap) &&
        SKYVALE_RESOLVE(x11_, XClearWindow) && SKYVALE_RESOLVE(x11_, XSetCloseDownMode) &&
        SKYVALE_RESOLVE(xrandr_, XRRQueryExtension) && SKYVALE_RESOLVE(xrandr_, XRRGetMonitors) &&
        SKYVALE_RESOLVE(xrandr_, XRRFreeMonitors);
    if (!loaded) {
        // Closes whichever library did open; reason is a copy of its own, so the message outlives
        // this.
        unload();
        error = "the X11 wallpaper needs libX11.so.6 and libXrandr.so.2 (Debian: libx11-6 libxrandr2): " + reason;
    }
    return loaded;
}

#undef SKYVALE_RESOLVE

void X11Library::unload()
{
    // Assigns the base part only: every function pointer goes back to null, so none is left
    // pointing into a closed library. The handles are cleared below, which makes a second unload()
    // harmless.
    static_cast<X11Functions&>(*this) = X11Functions{};
    if (xrandr_)
        dlclose(xrandr_);
    if (x11_)
        dlclose(x11_);
    xrandr_ = x11_ = nullptr;
}

X11Library::~X11Library()
{
    unload();
}

bool X11Connection::open(std::string& error)
{
    if (!xlib.load(error))
        return false;
    const char* name = std::getenv("DISPLAY");
    // With a null name Xlib reads DISPLAY itself; the value fetched above serves only the message,
    // where an empty DISPLAY is reported like a missing one.
    display.reset(xlib.XOpenDisplay(nullptr));
    if (!display)
        error = name && *name ? std::string("cannot open the X display '") + name + "'"
                              : std::string("no X display: DISPLAY is not set");
    return display != nullptr;
}

} // namespace skyvale
