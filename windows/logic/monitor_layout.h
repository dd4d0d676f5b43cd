#pragma once
// A full-screen saver window spans every monitor of the desktop: each monitor is
// presented as a screen of its own would be, with a picture of its own.
#include <cstdint>
#include <vector>

#include "windows/logic/dialog_placement.h"

namespace skyvale {

struct MonitorPlacement {
    PixelRect monitor;             // the monitor's part of the client area
    PixelRect scene;               // where its picture goes
    std::vector<TileOrigin> tiles; // border tiles from the monitor's corner; none when the picture fills it
    bool operator==(const MonitorPlacement&) const = default;
};

// monitors and client are in desktop coordinates (the primary monitor's corner at the
// origin); the placements are in client coordinates, one for each monitor that shows
// in the client area, the primary first and the others in the order given. With none
// showing, the whole client area counts as one monitor, so that a window always has
// a picture.
std::vector<MonitorPlacement> placeMonitors(const std::vector<PixelRect>& monitors, const PixelRect& client);

} // namespace skyvale
