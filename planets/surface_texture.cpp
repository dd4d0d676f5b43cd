/*
 * Builds a byte map of swirled noise, cuts it to a disc and blends it onto the scene's image in
 * one colour. drawSurfaceTexture drives the steps: makeWarpedNoise fills a map with random bytes
 * and drags it through six freshly built grids, then the map is doubled in size and cutToDisc
 * fades its rim. A grid must be built before it warps. The draws come from scene.random, so adding
 * or dropping one shifts what later steps draw.
 */
#include "planets/surface_texture.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/grey_map.h"
#include "engine/scene.h"
#include "planets/surface_texture_scaled.h"

namespace skyvale::engine {

WarpGrid::~WarpGrid() = default;

int WarpGrid::build(RandomGenerator& generator, int32_t newCellsX, int32_t newCellsY)
{
    const size_t count = size_t(newCellsX + 1) * size_t(newCellsY + 1);
    // The grid is rebuilt every pass at the same size: keep the buffer then.
    if (!points || size_t(cellsX + 1) * size_t(cellsY + 1) != count) {
        points.reset();
        points.reset(new (std::nothrow) WarpPoint[count]);
    }
    cellsX = newCellsX;
    cellsY = newCellsY;
    if (!points)
        return -1;

    WarpPoint* p = points.get();
    for (int32_t i = 0; i <= cellsY; ++i) {
        for (int32_t j = 0; j <= cellsX; ++j, ++p) {
            // Both draws are made for every point, also those pinned to the border.
            const int32_t a = generator.next();
            // For a non-negative draw the offset runs from -2176 to 475, from 8.5 pixels before
            // the cell corner to just under 2 after it.
            p->x = a % 2652 + 4096 * j - 2176;
            const int32_t b = generator.next();
            p->y = b % 2652 + 4096 * i - 2176;
            // Border points slide only along the border, so every sample stays inside the map.
            if (j == 0)
                p->x = 0;
            if (i == 0)
                p->y = 0;
            // The last point sits on the last pixel, not one past it: with 2 cells, 8192 - 256 =
            // 7936, which is pixel 31 of 0..31.
            if (j == cellsX)
                p->x = 4096 * j - 256;
            if (i == cellsY)
                p->y = 4096 * i - 256;
        }
    }
    return 0;
}

void WarpGrid::warpCell(const uint8_t* source, int32_t sourceStride, uint8_t* block, int32_t blockStride,
                        WarpPoint topLeft, WarpPoint topRight, WarpPoint bottomLeft, WarpPoint bottomRight)
{
    for (int32_t r = 0; r < 16; ++r) {
        // Dividing by 15 puts rows 0 and 15 exactly on the corners, so adjoining cells both sample
        // their shared edge.
        const int32_t leftX = topLeft.x + ((bottomLeft.x - topLeft.x) * r) / 15;
        const int32_t leftY = topLeft.y + ((bottomLeft.y - topLeft.y) * r) / 15;
        const int32_t rightX = topRight.x + ((bottomRight.x - topRight.x) * r) / 15;
        const int32_t rightY = topRight.y + ((bottomRight.y - topRight.y) * r) / 15;
        // Steps carry 16 fraction bits: edges at 0 and 3840 give 3840 * 256 / 15 = 65536, one
        // whole source pixel per output pixel. Truncation can only make them stop short of the far
        // edge.
        const int32_t dx = ((rightX - leftX) * 256) / 15;
        const int32_t dy = ((rightY - leftY) * 256) / 15;
        int32_t sampleX = leftX * 256;
        int32_t sampleY = leftY * 256;
        uint8_t* out = block + r * blockStride;
        for (int32_t n = 0; n < 16; ++n) {
            out[n] = source[(sampleY >> 16) * sourceStride + (sampleX >> 16)];
            sampleX += dx;
            sampleY += dy;
        }
    }
}

// Source and destination must be separate buffers, because a cell's quad can reach into pixels of
// neighbouring cells.
void WarpGrid::warp(const uint8_t* source, int32_t sourceStride, uint8_t* destination,
                    int32_t destinationStride) const
{
    const int32_t rowLength = cellsX + 1;
    for (int32_t i = 0; i < cellsY; ++i) {
        const WarpPoint* top = points.get() + i * rowLength;
        const WarpPoint* bottom = top + rowLength;
        uint8_t* blockRow = destination + 16 * i * destinationStride;
        for (int32_t k = 0; k < cellsX; ++k)
            warpCell(source, sourceStride, blockRow + 16 * k, destinationStride, top[k], top[k + 1], bottom[k],
                     bottom[k + 1]);
    }
}

std::unique_ptr<uint8_t[]> makeWarpedNoise(Scene& scene, int32_t cells)
{
    if (cells < 1)
        return nullptr;
    const int32_t side = 16 * cells;
    const size_t bytes = size_t(side) * size_t(side);
    WarpGrid grid;
    std::unique_ptr<uint8_t[]> a(new (std::nothrow) uint8_t[bytes]);
    std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[bytes]);
    if (!a || !b) {
        scene.skipStep();
        return nullptr;
    }

    fillRandomBytes(scene.random, a.get(), int32_t(bytes));
    for (int pass = 0; pass < 6; ++pass) {
        if (grid.build(scene.random, cells, cells) != 0) {
            scene.skipStep();
            return nullptr;
        }
        // The same grid drags the map four times in a row.
        for (int n = 0; n < 4; ++n) {
            grid.warp(a.get(), side, b.get(), side);
            // After the swap a holds the newest map, and b is free to be overwritten.
            std::swap(a, b);
        }
        if (!smoothWrap(a.get(), side, side))
            scene.skipStep();
    }
    return a;
}

namespace {

// Cuts a texture of g x g bytes to the disc of the given radius centred on (h, h),
// fading it across the one-pixel rim and clearing everything outside.
void cutToDisc(uint8_t* texture, int32_t g, int32_t radius)
{
    if (radius == 1) {
        std::memset(texture + 1, 0, size_t(g) * g - 1);
        return;
    }
    const int32_t h = radius - 1;
    const int32_t d = 2 * radius - 1;
    std::memset(texture + size_t(d) * g, 0, size_t(g - d) * g);

    auto scale = [&](int32_t column, int32_t row, int32_t err) {
        uint8_t& b = texture[size_t(row) * g + column];
        // This is b * (d - err) / d, rounded: with radius 4, d is 7, and err 4 turns 200 into 1207
        // / 14 = 86.
        b = uint8_t((b * 2 * (d - err) + d) / (2 * d));
    };
    // Columns 0..keepFrom - 1 and keepTo + 1..g - 1 of a row become 0.
    auto clearOutside = [&](int32_t row, int32_t keepFrom, int32_t keepTo) {
        uint8_t* line = texture + size_t(row) * g;
        if (keepFrom > 0)
            std::memset(line, 0, size_t(keepFrom));
        if (keepTo + 1 < g)
            std::memset(line + keepTo + 1, 0, size_t(g - keepTo - 1));
    };

    // Walks one eighth of the rim and mirrors it. At each painted point err lies in 0..d - 1,
    // which keeps the fade factor positive. With radius 4 the points (0, 3), (1, 3) and (2, 3)
    // have err 0, 1 and 4.
    int32_t x = 0;
    int32_t y = h;
    int32_t err = 0;
    while (y >= x) {
        scale(h - x, h - y, err);
        scale(h + x, h - y, err);
        if (y != 0) {
            scale(h - x, h + y, err);
            scale(h + x, h + y, err);
        }
        // At x = y the mirrored points are the ones just faded, and a second fade would lower them
        // twice.
        if (x != y) {
            scale(h - y, h - x, err);
            scale(h + y, h - x, err);
            if (x != 0) {
                scale(h - y, h + x, err);
                scale(h + y, h + x, err);
            }
            clearOutside(h - x, h - y, h + y);
            clearOutside(h + x, h - y, h + y);
        }
        x += 1;
        err = x * x + y * y - h * h;
        // Row y is cleared only once x has passed its last rim point, since clearing sooner would
        // erase rim pixels. With radius 4, x = 3 gives err 9, so rows 0 and 6 keep columns 1..5.
        if (err >= d) {
            const int32_t used = x - 1;
            clearOutside(h - y, h - used, h + used);
            clearOutside(h + y, h - used, h + used);
            y -= 1;
            err = x * x + y * y - h * h;
        }
    }
}

} // namespace

void drawSurfaceTexture(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, uint32_t colour)
{
    // A disc without pixels has no texture (and no map to build one in).
    if (radius < 1)
        return;
    // The texture, 32 * e texels a side, is always wide enough for the disc: radius 20 gives e =
    // 2, so 64 texels for a width of 39.
    const int32_t e = textureCells(radius);
    std::unique_ptr<uint8_t[]> noise = makeWarpedNoise(scene, e);
    if (!noise)
        return;
    const int32_t g = 32 * e;
    std::unique_ptr<uint8_t[]> texture(new (std::nothrow) uint8_t[size_t(g) * g]);
    if (!texture) {
        scene.skipStep();
        return;
    }
    // The record takes its own copy of the undoubled noise before the map is released below.
    if (scene.record)
        recordSurfaceTexture(scene, {centerX, centerY, radius, colour, 16 * e,
                                     std::vector<uint8_t>(noise.get(), noise.get() + size_t(256) * e * e)});
    doubleWrap(noise.get(), 16 * e, 16 * e, texture.get());
    noise.reset();

    cutToDisc(texture.get(), g, radius);
    scene.image.blendMask(centerX - radius + 1, centerY - radius + 1, g, 2 * radius - 1, texture.get(), colour);
}

} // namespace skyvale::engine
