#pragma once
// Bright jittered bands across the large planet.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawSurfaceBands(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t rotation);

} // namespace skyvale::engine
