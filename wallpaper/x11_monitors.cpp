// The monitors of the X screen, as RandR lists them: the X11 desktop's and GNOME's.
#include "wallpaper/x11_monitors.h"

#include "wallpaper/x11_library.h"

namespace skyvale {

bool x11Monitors(std::vector<Monitor>& monitors, ScreenRect& screen, std::string& error)
{
    X11Connection x;
    if (!x.open(error))
        return false;
    const X11Library& xlib = x.xlib;
    Display* d = x.display.get();
    const int number = DefaultScreen(d);
    // Set before the monitors are asked for, because the fallback at the end uses it as the single
    // monitor's area.
    screen = {0, 0, DisplayWidth(d, number), DisplayHeight(d, number)};
    monitors.clear();
    int eventBase = 0, errorBase = 0;
    if (xlib.XRRQueryExtension(d, &eventBase, &errorBase)) {
        int count = 0;
        // True asks for active monitors only.
        XRRMonitorInfo* info = xlib.XRRGetMonitors(d, RootWindow(d, number), True, &count);
        for (int i = 0; i < count; ++i) {
            // RandR gives the name as an atom, which may be None; the first monitor is then called
            // "monitor1".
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
    // Reached without RandR and also when RandR lists no monitor, so a successful call gives at
    // least one.
    if (monitors.empty())
        monitors.push_back({"screen", screen});
    return true;
}

} // namespace skyvale
