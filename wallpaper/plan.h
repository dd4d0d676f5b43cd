#pragma once
// What a wallpaper is made of, before any desktop is asked: the monitors, the picture
// for each (or one over them all), and the one image a desktop that takes a single
// picture shows across its monitors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skyvale/skyvale.h"

namespace skyvale {

struct ScreenRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// A rectangle as the messages show it: WxH+X+Y (WxH-X-Y left of or above the origin).
std::string rectText(const ScreenRect& r);

// A monitor where the desktop puts it, in pixels.
struct Monitor {
    std::string name;
    ScreenRect rect;
};

// Picture `number` painted at rect's size, shown at rect.
struct WallpaperPicture {
    int32_t number = 0;
    ScreenRect rect;
};

struct WallpaperPlan {
    std::vector<Monitor> monitors;
    ScreenRect desktop; // the monitors' bounding box
    bool span = false;  // one picture over `desktop`, else one per monitor (in their order)
    std::vector<WallpaperPicture> pictures;
};

// The smallest rectangle holding every monitor (all zero for none).
ScreenRect boundingBox(const std::vector<Monitor>& monitors);

// Picture `first` on the first monitor and the numbers after it (wrapping past the
// largest) on the others, each at its monitor's size; with span, picture `first` over
// the bounding box. nullopt, with a message, when there is no monitor or a size is
// outside the sizes a picture is painted at.
std::optional<WallpaperPlan> planWallpaper(const std::vector<Monitor>& monitors, int32_t first, bool span,
                                           std::string& message);

// Copies picture, shown on the desktop at where, into canvas, which shows the desktop's
// area canvasArea: a monitor's picture onto the whole desktop, or a monitor's share of
// a spanning picture into an image of that monitor. What lies outside canvas is left out.
void placePicture(DibImage& canvas, const ScreenRect& canvasArea, const DibImage& picture, const ScreenRect& where);

// The desktop's image over area: every picture of the plan (painted, in its order) in its
// place on black. False, with a message, when there is not the memory for it.
bool composeDesktop(const WallpaperPlan& plan, const std::vector<const DibImage*>& pictures, const ScreenRect& area,
                    DibImage& image, std::string& error);

// Which planned monitor each of a desktop's own monitors is: the one at the same place,
// else the one it overlaps most, else -1. For a desktop that names its monitors in
// a way of its own and gives their rectangles (Windows' IDesktopWallpaper).
std::vector<int> matchMonitors(const std::vector<ScreenRect>& desktopMonitors, const std::vector<ScreenRect>& planned);

} // namespace skyvale
