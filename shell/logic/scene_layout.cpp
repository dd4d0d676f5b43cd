/*
 * Integer geometry for a fixed-size picture: where it sits in a client area, which tiles fill the
 * margin, and how large a dialog must be to hold it.
 */
#include "shell/logic/scene_layout.h"

#include <algorithm>

PixelRect sceneRectFor(int32_t clientWidth, int32_t clientHeight)
{
    PixelRect rect{0, 0, clientWidth, clientHeight};
    // Each axis is decided alone, so a wide but low client gets side margins and its full height.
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
    // The grid runs under the picture too, and its last tiles may overhang the right and bottom
    // edges.
    for (int32_t x = 0; x < clientWidth; x += borderTilePixels)
        for (int32_t y = 0; y < clientHeight; y += borderTilePixels)
            origins.push_back({x, y});
    return origins;
}

WindowPlacement placeConfigDialog(const PixelRect& workArea, int32_t windowWidth,
                                  int32_t windowHeight, int32_t clientWidth,
                                  int32_t clientHeight)
{
    WindowPlacement placement{};
    // Window size minus client size is the frame; the result fits scene plus frame and never
    // shrinks the window.
    placement.width = std::max(windowWidth - clientWidth + scenePixelsWide, windowWidth);
    placement.height = std::max(windowHeight - clientHeight + scenePixelsHigh, windowHeight);
    const int32_t workWidth = workArea.right - workArea.left;
    const int32_t workHeight = workArea.bottom - workArea.top;
    placement.x = workArea.left + (workWidth - placement.width) / 2;
    placement.y = workArea.top + (workHeight - placement.height) / 2;
    // A dialog taller than the work area would otherwise start above it, hiding its title bar.
    if (placement.y < workArea.top)
        placement.y = workArea.top;
    return placement;
}
