// The wallpaper on Linux and the BSDs: GNOME, KDE Plasma, sway and the X11 root window, each
// where the build found its libraries; the files in $XDG_DATA_HOME/skyvale/wallpapers.
#include "wallpaper/platform.h"

#include <cstdlib>
#include <filesystem>

#include "wallpaper/session.h"

namespace skyvale {

namespace {

const char* const noX11 = "this build of skyvale has no X11 support (it needs libx11-dev and libxrandr-dev)";

// The build says which desktops it has the libraries of (wallpaper/CMakeLists.txt).
const DesktopKind desktops[] = {
#ifdef SKYVALE_HAVE_X11
    {"gnome", makeGnomeDesktop, nullptr},
#else
    {"gnome", nullptr, noX11},
#endif
    {"kde", makeKdeDesktop, nullptr},
#ifdef SKYVALE_HAVE_JSON
    {"sway", makeSwayDesktop, nullptr},
#else
    {"sway", nullptr, "this build of skyvale has no sway support (it needs nlohmann-json3-dev)"},
#endif
#ifdef SKYVALE_HAVE_X11
    {"x11", makeX11Desktop, nullptr},
#else
    {"x11", nullptr, noX11},
#endif
};

const char* environment(const char* name)
{
    return std::getenv(name);
}

} // namespace

const char* const wallpaperExtension = "png";

std::span<const DesktopKind> platformDesktops()
{
    return desktops;
}

std::string otherPlatformDesktop(const std::string& name)
{
    return name == "windows" ? "the Windows desktop is set by skyvale.exe" : "";
}

const char* autoDesktop(std::string& error)
{
    const char* found = sessionDesktop(environment);
    if (!found)
        error = "cannot tell which desktop this session runs (from XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY, SWAYSOCK "
                "and DISPLAY): name it with --desktop gnome, kde, sway or x11";
    return found;
}

std::string wallpaperFolder(std::string& error)
{
    namespace fs = std::filesystem;
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is not a data folder: fall back to ~/.local/share, as desktops do.
    if (data && data[0] == '/')
        return (fs::path(data) / "skyvale" / "wallpapers").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return (fs::path(home) / ".local" / "share" / "skyvale" / "wallpapers").string();
    error = "neither XDG_DATA_HOME nor HOME is set to a folder";
    return "";
}

} // namespace skyvale
