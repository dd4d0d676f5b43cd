#pragma once
// The moons and smaller planets, or the one giant body.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawMoons(Scene& scene);

// Pits a body's disc with craters that shrink one after the other.
void drawMoonCraters(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t grain);
// One crater at a distance and angle from the body's centre, squeezed towards the limb.
void drawMoonCrater(Scene& scene, int32_t distance, int32_t angle, int32_t size, int32_t radius, int32_t centerX,
                    int32_t centerY, int32_t rim, int32_t grain);

} // namespace skyvale::engine
