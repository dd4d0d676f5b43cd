#pragma once
// The wallpaper command's arguments, read into what to do.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyvale {

struct WallpaperOptions {
    std::optional<int32_t> number; // N
    bool random = false;
    bool daily = false;
    bool dateGiven = false;
    std::string date; // --date as given, checked by the command
    bool span = false;
    std::string desktop = "auto"; // checked by the command
    bool dryRun = false;
};

// The desktops --desktop names on this platform, as --help and the errors list them:
// "auto, gnome, kde, sway or x11" (on Windows "auto or windows").
std::string desktopChoices();

// Reads the arguments after "wallpaper": 0 with options filled, 2 after saying what is
// wrong, or -1 after printing the help. The date and the desktop's name are left to
// the command, which knows dates and desktops.
int parseWallpaperOptions(const std::vector<std::string>& args, WallpaperOptions& options);

} // namespace skyvale
