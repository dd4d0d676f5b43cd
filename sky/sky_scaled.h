#pragma once
// The sky's gradient and stars at a frame's resolution (see engine/scaled_canvas.h).
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;

// The catalogue gradient: index = (start*256 + rowStep*(horizonY - y) + colStep*x + U[0, grain)) >> 8.
struct SkyGradientRecord {
    int32_t start = 0;
    int32_t rowStep = 0;
    int32_t colStep = 0;
    int32_t grain = 0;
    int32_t horizonY = 0;
};
void recordSkyGradient(Scene& scene, const SkyGradientRecord& gradient);

struct StarRecord {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t colour = 0; // night: the star's colour; day: the random half averaged with the sky
};
void recordStars(Scene& scene, std::vector<StarRecord> stars, int32_t horizonY, bool day);

} // namespace skyvale::engine
