// The wallpaper on Windows: the Windows desktop only, its files BMPs in
// %LOCALAPPDATA%\Skyvale\Wallpapers.
#include "wallpaper/platform.h"

#include <cstdlib>
#include <filesystem>

namespace skyvale {

namespace {

const DesktopKind desktops[] = {{"windows", makeWindowsDesktop, nullptr}};

} // namespace

const char* const wallpaperExtension = "bmp";

std::span<const DesktopKind> platformDesktops()
{
    return desktops;
}

std::string otherPlatformDesktop(const std::string& name)
{
    for (const char* other : {"gnome", "kde", "sway", "x11"})
        if (name == other)
            return "skyvale.exe sets the Windows desktop only, not " + name;
    return "";
}

const char* autoDesktop(std::string&)
{
    return "windows";
}

std::string wallpaperFolder(std::string& error)
{
    const char* local = std::getenv("LOCALAPPDATA");
    if (local && *local)
        return (std::filesystem::path(local) / "Skyvale" / "Wallpapers").string();
    error = "LOCALAPPDATA is not set";
    return "";
}

} // namespace skyvale
