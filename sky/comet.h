#pragma once
// Comets, and the jittered radial brightening that also lights the galaxy.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawComet(Scene& scene);
void paintComet(Scene& scene);
void glowBurst(Scene& scene, int32_t cx, int32_t cy, int32_t firstRadius, int32_t maxRadius, int32_t factor);

} // namespace skyvale::engine
