#pragma once
// Where the catalogue picture and the grey border tiles go in a window, the way the
// classic saver presents it: every front end that shows the classic picture shares it.
#include <cstdint>
#include <vector>

#include "skyvale/skyvale.h"

namespace skyvale {

struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

// The picture centred unscaled in each dimension that is larger than the scene,
// stretched over the whole client extent in a dimension that is not.
PixelRect sceneRectFor(int32_t clientWidth, int32_t clientHeight);

// A client area larger than the scene in either dimension gets border tiles.
bool clientNeedsMargin(int32_t clientWidth, int32_t clientHeight);

struct TileOrigin {
    int32_t x;
    int32_t y;
    bool operator==(const TileOrigin&) const = default;
};
// Column by column, each column top to bottom, covering the whole client area.
std::vector<TileOrigin> borderTileOrigins(int32_t clientWidth, int32_t clientHeight);

} // namespace skyvale
