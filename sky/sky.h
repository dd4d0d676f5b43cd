#pragma once
// The first layer: a dithered day gradient or a night star field.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawSky(Scene& scene);
void drawSkyGradient(Scene& scene, int32_t bottomIndex, int32_t topIndex, int32_t dither);
void drawStars(Scene& scene);

} // namespace skyvale::engine
