/*
 * Works out the settings dialog's size and position from plain numbers, without calling the window
 * system.
 */
#include "windows/logic/dialog_placement.h"

#include <algorithm>

namespace skyvale {

WindowPlacement placeConfigDialog(const PixelRect& workArea, int32_t windowWidth,
                                  int32_t windowHeight, int32_t clientWidth,
                                  int32_t clientHeight)
{
    WindowPlacement placement{};
    // Window less client is the frame: 500 less 484 gives 16, so the width becomes catalogueWidth
    // + 16, or stays 500 if that is larger.
    placement.width = std::max(windowWidth - clientWidth + catalogueWidth, windowWidth);
    placement.height = std::max(windowHeight - clientHeight + catalogueHeight, windowHeight);
    const int32_t workWidth = workArea.right - workArea.left;
    const int32_t workHeight = workArea.bottom - workArea.top;
    placement.x = workArea.left + (workWidth - placement.width) / 2;
    placement.y = workArea.top + (workHeight - placement.height) / 2;
    // A dialog 800 high in a work area of 700 would start 50 above it, with its caption out of
    // reach.
    if (placement.y < workArea.top)
        placement.y = workArea.top;
    return placement;
}

} // namespace skyvale
