// The wallpaper on Windows: the Windows desktop only, its files BMPs in
// %LOCALAPPDATA%\Skyvale\Wallpapers.
#include "wallpaper/platform.h"

#include <cstdlib>
#include <filesystem>

#include "frontend/path_text.h"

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
    // Read wide and kept wide up to the UTF-8 text: the narrow environment holds only what
    // the code page can say (a user's folder named in another script comes as question marks).
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local && *local)
        return pathText(std::filesystem::path(local) / L"Skyvale" / L"Wallpapers");
    error = "LOCALAPPDATA is not set";
    return "";
}

} // namespace skyvale
