#pragma once
// Clouds at a frame's resolution (engine/scaled_canvas.h).
#include <array>
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;

struct CloudRecord {
    std::vector<uint8_t> map;        // 256 x 256, the noise before the coverage curve
    std::array<uint8_t, 256> curve{}; // noise value -> coverage
    int32_t threshold = 0;           // below it the curve is 0
    uint32_t colour = 0;
    int32_t rows = 0;
    int32_t fadeStart = 0;
    int32_t zoom = 0;
    int32_t horizonY = 0;
};
void recordClouds(Scene& scene, CloudRecord clouds);

} // namespace skyvale::engine
