#pragma once
// What the wallpaper does differently on each platform (platform_posix.cpp,
// platform_win32.cpp): the desktops it has, the one --desktop auto stands for, the names
// of the other platform's desktops, and where the files go.
#include <memory>
#include <span>
#include <string>

#include "wallpaper/desktop.h"

namespace skyvale {

// A desktop --desktop names.
struct DesktopKind {
    const char* name;
    std::unique_ptr<Desktop> (*make)(); // null where this build has not got it ...
    const char* missing;                // ... and then what it would need
};

// This platform's desktops, in the order --help and the messages list them.
std::span<const DesktopKind> platformDesktops();

// Why a desktop of another platform is not set here ("" for a name that no platform has).
std::string otherPlatformDesktop(const std::string& name);

// The desktop --desktop auto stands for, or nullptr with a message.
const char* autoDesktop(std::string& error);

// The wallpaper folder, or "" with a message when there is none; and the file type written there.
std::string wallpaperFolder(std::string& error);
extern const char* const wallpaperExtension;

} // namespace skyvale
