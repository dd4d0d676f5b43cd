#pragma once

namespace skyvale {
// Which desktop a session on Linux and the BSDs runs, for --desktop auto.

// The desktop a session runs, from its variables (XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY,
// SWAYSOCK, DISPLAY, read through get, which gives nullptr for an unset one): "gnome",
// "kde", "sway" or "x11", or nullptr when none is recognised.
using EnvironmentReader = const char* (*)(const char* name);
const char* sessionDesktop(EnvironmentReader get);

} // namespace skyvale
