#pragma once
// The monitors of the X screen, for the desktops that run on one (the root window, GNOME).
#include <string>
#include <vector>

#include "wallpaper/plan.h"

namespace skyvale {

// The RandR monitors (the whole screen without RandR) and the screen's size. Xlib and RandR
// are loaded for the call (wallpaper/x11_library.h).
bool x11Monitors(std::vector<Monitor>& monitors, ScreenRect& screen, std::string& error);

} // namespace skyvale
