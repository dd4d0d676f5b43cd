#pragma once
// Surface textures at a frame's resolution (see engine/scaled_canvas.h): the catalogue's
// warped noise sampled smoothly across the disc, with finer swirls of the picture's own
// below the catalogue's pixels.
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;

struct SurfaceTextureRecord {
    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t radius = 0;
    uint32_t colour = 0;
    int32_t side = 0;           // the noise map is side x side bytes (the texture doubles it)
    std::vector<uint8_t> noise; // the warped noise, row by row
};
void recordSurfaceTexture(Scene& scene, SurfaceTextureRecord texture);

} // namespace skyvale::engine
