#pragma once
// Where the catalogue's 640 x 480 composition lies in a picture of another size. The
// composition fills the frame's short direction at scale s = min(W/640, H/480) and is
// centred; a wider frame continues the scene to the sides, a taller one above and
// below. Catalogue point (u, v) (pixel (i, j) covers [i, i+1) x [j, j+1)) lies at frame
// point (originX + s u, originY + s v).
#include <cstdint>

namespace skyvale::engine {

struct Frame {
    int32_t width = 640;
    int32_t height = 480;
    double scale = 1.0;
    double originX = 0.0;
    double originY = 0.0;

    // Catalogue coordinates of the centre of frame pixel (x, y).
    double catalogueX(int32_t x) const { return (x + 0.5 - originX) / scale; }
    double catalogueY(int32_t y) const { return (y + 0.5 - originY) / scale; }
    // Frame coordinates of catalogue point (u, v).
    double frameX(double u) const { return originX + scale * u; }
    double frameY(double v) const { return originY + scale * v; }
};

// The frame of a width x height picture. Every value is exact in binary for the
// common sizes, and computed with + - * / only, so every platform agrees.
inline Frame frameFor(int32_t width, int32_t height)
{
    Frame f;
    f.width = width;
    f.height = height;
    const double sx = width / 640.0;
    const double sy = height / 480.0;
    f.scale = sx < sy ? sx : sy;
    f.originX = (width - 640.0 * f.scale) / 2;
    f.originY = (height - 480.0 * f.scale) / 2;
    return f;
}

} // namespace skyvale::engine
