#pragma once
// A glow burst (comet heads, the galaxy's bright stars) at a frame's resolution. The
// catalogue's hits land where their offsets truncate towards zero, so the row and the
// column through the centre take twice the hits of their neighbours: a four-point
// sparkle. Counting them per catalogue pixel keeps that cross, which the frame paints as
// a smooth disc, antialiased arms one catalogue pixel wide and the centre pixel.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;
struct ScaledCanvas;

// The hits of one burst per catalogue pixel, in a square of side 2 * reach + 1 about the
// centre pixel; hits at or below the catalogue row `bottom` are not counted.
struct BurstCounts {
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t reach = 0;
    int32_t factor = 256; // each hit multiplies a pixel by factor / 256
    int32_t bottom = 0;
    std::vector<int32_t> counts;

    BurstCounts(int32_t x, int32_t y, int32_t r, int32_t f, int32_t b);
    // One hit at catalogue pixel (x, y).
    void add(int32_t x, int32_t y)
    {
        if (y >= bottom)
            return;
        const int32_t side = 2 * reach + 1;
        const int32_t i = x - centreX + reach, j = y - centreY + reach;
        if (i >= 0 && j >= 0 && i < side && j < side)
            ++counts[size_t(j) * size_t(side) + size_t(i)];
    }
    int32_t at(int32_t dx, int32_t dy) const
    {
        const int32_t side = 2 * reach + 1;
        return counts[size_t(dy + reach) * size_t(side) + size_t(dx + reach)];
    }
};

void recordBurst(Scene& scene, BurstCounts burst);
void paintBurst(ScaledCanvas& c, const BurstCounts& burst);

} // namespace skyvale::engine
