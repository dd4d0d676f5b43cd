#pragma once
// How a cluster of rocks is laid out: pairs of boulders closing in row by row, each with
// its satellites one row lower on its outer side. The catalogue lays it out with the
// noise pool's draws, a picture at another size beyond the catalogue's frame with its own
// grain: draw(range) gives a value in 0..range-1, place(x, y, width, height) puts a rock.
#include <cstdint>

namespace skyvale::engine {

template <typename Draw, typename Place>
void layRockCluster(Draw&& draw, Place&& place, int32_t x, int32_t y, int32_t widthRange, int32_t heightRange,
                    int32_t spread)
{
    int32_t o = draw(3) + 3;
    if (spread < 8)
        o = draw(2) + 1;
    const int32_t rowStep = (spread / o) / 8 + 1;
    const int32_t t = spread / (2 * o - 1);
    if (widthRange == 0)
        widthRange = 1;
    if (heightRange == 0)
        heightRange = 1;

    int32_t e = spread;
    int32_t left = x - spread / 2;
    if (e == 0)
        return;
    // The bound is in rows: a large row step leaves fewer pair rows, or none.
    for (int32_t ry = y + rowStep; ry < y + o; ry += rowStep) {
        if (e > 0) {
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t offset = side == 0 ? 0 : e;
                const int32_t rx = draw(t + 1) + offset + left;
                const int32_t rw = draw((3 * widthRange) / 4 + 1) + widthRange / 8 + 1;
                const int32_t rh = draw((3 * heightRange) / 4 + 1) + heightRange / 8 + 1;
                place(rx, ry, rw, rh);

                // Satellites stand one row lower, in front, on the boulder's outer side.
                const int32_t m = draw(4) + 3;
                for (int32_t i = 0; i < m; ++i) {
                    int32_t s = draw(rw) + 1;
                    if (side == 0)
                        s = -s;
                    const int32_t sw = draw(rw / 2 + 1) + rw / 8;
                    const int32_t sh = draw(rh / 2 + 1) + rh / 8;
                    place(rx + s, ry + 1, sw, sh);
                }
            }
        }
        left += t + 1;
        e -= 2 * (t + 1);
        if (e == 0)
            return;
    }
}

} // namespace skyvale::engine
