#pragma once
// The large planet, placed along the light direction.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

struct BodyCentre {
    int32_t x;
    int32_t y;
};

void drawBigPlanet(Scene& scene);
// A body's centre at a distance from the layout origin, against the light, jittered by a
// few rows and held inside the image.
BodyCentre placeBody(Scene& scene, int32_t distance, int32_t radius);
// Moves the random sequence past a ring that is never painted.
void ringPass(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius);

} // namespace skyvale::engine
