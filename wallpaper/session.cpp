#include "wallpaper/session.h"

#include <string>

namespace skyvale {

const char* sessionDesktop(EnvironmentReader get)
{
    auto has = [get](const char* name) {
        const char* value = get(name);
        return value && *value;
    };
    // XDG_CURRENT_DESKTOP is a colon-separated list, such as "ubuntu:GNOME".
    if (const char* current = get("XDG_CURRENT_DESKTOP")) {
        std::string list = std::string(":") + current + ":";
        for (char& c : list)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (list.find(":gnome:") != std::string::npos || list.find(":gnome-classic:") != std::string::npos)
            return "gnome";
        if (list.find(":sway:") != std::string::npos)
            return "sway";
        // Plasma paints a background of its own over the root window's, on X11 too.
        if (list.find(":kde:") != std::string::npos)
            return "kde";
    }
    if (has("SWAYSOCK"))
        return "sway";
    // Another Wayland compositor has no background this command knows how to set, even
    // though its X server for older programs (DISPLAY) is there.
    if (has("WAYLAND_DISPLAY"))
        return nullptr;
    if (has("DISPLAY"))
        return "x11";
    return nullptr;
}

} // namespace skyvale
