/*
 * Draws 32 wandering lines across a wrapping grey tile, blurring as it goes, then stretches the
 * range and blurs once more.
 */
#include "engine/border_tile.h"

#include <new>

#include "engine/grey_map.h"
#include "engine/scene.h"

namespace skyvale::engine {

std::unique_ptr<uint8_t[]> makeBorderTile(Scene& scene)
{
    const int32_t n = borderTileSize;
    std::unique_ptr<uint8_t[]> tile(new (std::nothrow) uint8_t[size_t(n) * n]());
    if (!tile)
        return tile;
    for (int32_t k = 32; k >= 1; --k) {
        int32_t y = scene.nextRandom() & 63;
        for (int32_t x = 0; x < n; ++x) {
            tile[size_t(y) * n + x] = 255;
            // The mask wraps y within 0..63, so it must change along with borderTileSize.
            if (scene.poolNext() & 1)
                y = (y + 1) & 63;
            else
                y = (y - 1) & 63;
        }
        // Nineteen of the 32 lines are followed by a blur; earlier lines go through more of them.
        if (k <= 6 || k % 2 == 0)
            smoothWrap(tile.get(), n, n);
    }
    smoothWrap(tile.get(), n, n);
    smoothWrap(tile.get(), n, n);
    normalizeRange(tile.get(), n * n, 0, 255);
    smoothWrap(tile.get(), n, n);
    return tile;
}

} // namespace skyvale::engine
