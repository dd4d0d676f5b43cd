/*
 * Works out the classic layout from the client size alone, treating width and height separately,
 * so a picture can be centred across and stretched down. Right and bottom edges are exclusive.
 */
#include "frontend/scene_layout.h"

namespace skyvale {

PixelRect sceneRectFor(int32_t clientWidth, int32_t clientHeight)
{
    // A 1024 x 400 client gives left 192, right 832, top 0 and bottom 400.
    PixelRect rect{0, 0, clientWidth, clientHeight};
    if (clientWidth > catalogueWidth) {
        rect.left = (clientWidth - catalogueWidth) >> 1;
        rect.right = rect.left + catalogueWidth;
    }
    if (clientHeight > catalogueHeight) {
        rect.top = (clientHeight - catalogueHeight) >> 1;
        rect.bottom = rect.top + catalogueHeight;
    }
    return rect;
}

bool clientNeedsMargin(int32_t clientWidth, int32_t clientHeight)
{
    return clientWidth > catalogueWidth || clientHeight > catalogueHeight;
}

std::vector<TileOrigin> borderTileOrigins(int32_t clientWidth, int32_t clientHeight)
{
    std::vector<TileOrigin> origins;
    // The last tiles may overhang the client area; whoever draws them has to cut them.
    for (int32_t x = 0; x < clientWidth; x += borderTileSize)
        for (int32_t y = 0; y < clientHeight; y += borderTileSize)
            origins.push_back({x, y});
    return origins;
}

} // namespace skyvale
