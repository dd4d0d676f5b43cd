#pragma once
// The last layer: haze line, ground gradient and the painter of the scene's landscape kind.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawLandscape(Scene& scene);
void drawGroundGradient(Scene& scene, int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t growingGrain);

} // namespace skyvale::engine
