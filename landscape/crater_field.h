#pragma once
// Rows of embossed craters, growing with their distance below the horizon.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawCraterField(Scene& scene);
void drawCrater(Scene& scene, int32_t radius, int32_t x, int32_t y, int32_t withInnerRing);

} // namespace skyvale::engine
