#pragma once
// The haze line and the ground gradient at a frame's resolution (see engine/scaled_canvas.h).
#include <cstdint>

namespace skyvale::engine {

struct Scene;

// The catalogue's haze: rows horizonY - rows .. horizonY - 1 mixed toward colour, the
// weight growing by step per row (weights in 1/256).
struct HazeRecord {
    int32_t horizonY = 0;
    int32_t rows = 0;
    int32_t step = 0;
    uint32_t colour = 0;
};
void recordHaze(Scene& scene, const HazeRecord& haze);

// The catalogue's ground: row horizonY + r has index (U[0, range + r * growth) + base + r * slope) >> 8.
struct GroundRecord {
    int32_t horizonY = 0;
    int32_t base = 0;
    int32_t slope = 0;
    int32_t range = 0;
    int32_t growth = 0;
};
void recordGround(Scene& scene, const GroundRecord& ground);

} // namespace skyvale::engine
