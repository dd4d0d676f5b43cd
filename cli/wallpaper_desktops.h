#pragma once
// The desktops the wallpaper command sets, each behind the same few calls: where the
// monitors are, and showing the files (or the image) it is given. Every call returns
// false with a message when it cannot, and then has changed nothing.
#include <string>
#include <vector>

#include "frontend/wallpaper_plan.h"

// A monitor's file, as a desktop that takes one file per monitor is given it.
struct MonitorFile {
    Monitor monitor;
    std::string path;
};

// X11: the RandR monitors (the whole screen without RandR) and the screen's size.
bool x11Monitors(std::vector<Monitor>& monitors, ScreenRect& screen, std::string& error);
// The root window's background: image (the screen's size) in a pixmap kept after the
// program ends, named by _XROOTPMAP_ID and ESETROOT_PMAP_ID; the pixmap they named before
// is freed.
bool setX11Background(const DibImage& image, std::string& error);

// sway: the active outputs, and one file per output.
bool swayOutputs(std::vector<Monitor>& monitors, std::string& error);
bool setSwayBackgrounds(const std::vector<MonitorFile>& files, std::string& error);

// GNOME: the background keys; options "zoom" or "spanned".
struct GnomeSetting {
    std::string key, value; // value as gsettings reads it ('file:///...')
};
std::vector<GnomeSetting> gnomeSettings(const std::string& path, bool spanned);
bool setGnomeBackground(const std::vector<GnomeSetting>& settings, std::string& error);

// Windows: the monitors (EnumDisplayMonitors), whether each monitor can have its own
// file (IDesktopWallpaper), and the two ways of setting.
bool windowsMonitors(std::vector<Monitor>& monitors, std::string& error);
bool windowsHasPerMonitorWallpaper();
bool setWindowsPerMonitor(const std::vector<MonitorFile>& files, std::string& error);
bool setWindowsSpanning(const std::string& path, std::string& error);

// The URI of an absolute path: file:// with every byte outside the unreserved ones and
// '/' percent-encoded.
std::string fileUri(const std::string& path);
