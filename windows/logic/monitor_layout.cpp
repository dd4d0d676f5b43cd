/*
 * Cuts the desktop's monitors to the client area and works out where each one's picture and border
 * tiles go. placeMonitors does the cutting and ordering; placeOne lays out one monitor as if its
 * corner were at 0,0, then shifts the result to the monitor's place.
 */
#include "windows/logic/monitor_layout.h"

#include <algorithm>

namespace skyvale {

namespace {

MonitorPlacement placeOne(const PixelRect& monitor)
{
    const int32_t width = monitor.right - monitor.left;
    const int32_t height = monitor.bottom - monitor.top;
    const PixelRect local = sceneRectFor(width, height);
    MonitorPlacement placement{monitor,
                               {monitor.left + local.left, monitor.top + local.top, monitor.left + local.right,
                                monitor.top + local.bottom},
                               {}};
    if (clientNeedsMargin(width, height)) {
        placement.tiles = borderTileOrigins(width, height);
        for (TileOrigin& origin : placement.tiles) {
            origin.x += monitor.left;
            origin.y += monitor.top;
        }
    }
    return placement;
}

} // namespace

std::vector<MonitorPlacement> placeMonitors(const std::vector<PixelRect>& monitors, const PixelRect& client)
{
    std::vector<MonitorPlacement> placements;
    for (const PixelRect& m : monitors) {
        // Intersects in desktop coordinates, then shifts: with a client from -1920 to 1920, a
        // monitor from 0 to 1920 lands at 1920 to 3840.
        const PixelRect shown{std::max(m.left, client.left) - client.left, std::max(m.top, client.top) - client.top,
                              std::min(m.right, client.right) - client.left,
                              std::min(m.bottom, client.bottom) - client.top};
        if (shown.left >= shown.right || shown.top >= shown.bottom)
            continue;
        // Tested on m, since the shift may have moved the primary's corner away from 0,0 in shown.
        const bool primary = m.left == 0 && m.top == 0;
        placements.insert(primary ? placements.begin() : placements.end(), placeOne(shown));
    }
    if (placements.empty())
        placements.push_back(placeOne({0, 0, client.right - client.left, client.bottom - client.top}));
    return placements;
}

} // namespace skyvale
