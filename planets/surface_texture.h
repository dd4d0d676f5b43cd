#pragma once
// Swirled warped-noise textures blended over a disc.
#include <cstdint>
#include <memory>

namespace skyvale::engine {

struct RandomGenerator;
struct Scene;

void drawSurfaceTexture(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, uint32_t colour);

// A control point in 1/256 pixel; 4096 is one 16-pixel cell.
struct WarpPoint {
    int32_t x;
    int32_t y;
};

// A grid of jittered control points that drags a byte map through itself, one
// 16 x 16 cell at a time.
class WarpGrid {
public:
    std::unique_ptr<WarpPoint[]> points; // (cellsX + 1) x (cellsY + 1), row by row
    int32_t cellsX = 0;
    int32_t cellsY = 0;

    WarpGrid() = default;
    WarpGrid(const WarpGrid&) = delete;
    WarpGrid& operator=(const WarpGrid&) = delete;
    ~WarpGrid();

    // Places fresh jittered points (two draws each); 0, or -1 when they cannot be allocated.
    int build(RandomGenerator& generator, int32_t cellsX, int32_t cellsY);
    // Fills the 16 cellsX x 16 cellsY destination from the source, cell by cell.
    void warp(const uint8_t* source, int32_t sourceStride, uint8_t* destination, int32_t destinationStride) const;
    // Stretches the source quad with the given corners onto a 16 x 16 block.
    static void warpCell(const uint8_t* source, int32_t sourceStride, uint8_t* block, int32_t blockStride,
                         WarpPoint topLeft, WarpPoint topRight, WarpPoint bottomLeft, WarpPoint bottomRight);

    const WarpPoint& point(int32_t row, int32_t column) const { return points[row * (cellsX + 1) + column]; }
};

// A 16 cells x 16 cells byte map of noise swirled through six grids; empty when memory runs out.
std::unique_ptr<uint8_t[]> makeWarpedNoise(Scene& scene, int32_t cells);

// Cells per side of the noise behind the texture of a disc.
inline int32_t textureCells(int32_t radius) { return (((radius + 1) / 2) * 2 + 14) / 16; }

} // namespace skyvale::engine
