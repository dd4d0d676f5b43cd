#pragma once
// Where the picture and the border tiles go in a client area (shared with the other
// front ends), and where the settings dialog goes on the desktop.
#include <cstdint>

#include "frontend/scene_layout.h"

namespace skyvale {

struct WindowPlacement {
    int32_t x, y, width, height;
    bool operator==(const WindowPlacement&) const = default;
};
// Grows the dialog so that its client area is at least scene-sized and centres it
// in the work area, never above the work area's top (its left is not clamped).
WindowPlacement placeConfigDialog(const PixelRect& workArea, int32_t windowWidth,
                                  int32_t windowHeight, int32_t clientWidth,
                                  int32_t clientHeight);

} // namespace skyvale
