#pragma once
// The large planet, placed along the light direction.
#include <cstdint>

struct BodyCentre {
    int32_t x;
    int32_t y;
};

void drawBigPlanet();
BodyCentre placeBody(int32_t distance, int32_t radius);
void ringPass(int32_t centerX, int32_t centerY, int32_t radius);
