/*
 * Places a picture of the catalogue's size and its border tiles in a client area, handling width
 * and height independently.
 */
#include "frontend/scene_layout.h"

PixelRect sceneRectFor(int32_t clientWidth, int32_t clientHeight)
{
    PixelRect rect{0, 0, clientWidth, clientHeight};
    // A 1000 x 400 client gives left 180 and right 820, while top 0 and bottom 400 stay, so the
    // picture is squeezed vertically.
    if (clientWidth > scenePixelsWide) {
        rect.left = (clientWidth - scenePixelsWide) >> 1;
        rect.right = rect.left + scenePixelsWide;
    }
    if (clientHeight > scenePixelsHigh) {
        rect.top = (clientHeight - scenePixelsHigh) >> 1;
        rect.bottom = rect.top + scenePixelsHigh;
    }
    return rect;
}

bool clientNeedsMargin(int32_t clientWidth, int32_t clientHeight)
{
    return clientWidth > scenePixelsWide || clientHeight > scenePixelsHigh;
}

std::vector<TileOrigin> borderTileOrigins(int32_t clientWidth, int32_t clientHeight)
{
    std::vector<TileOrigin> origins;
    for (int32_t x = 0; x < clientWidth; x += borderTilePixels)
        for (int32_t y = 0; y < clientHeight; y += borderTilePixels)
            origins.push_back({x, y});
    return origins;
}
