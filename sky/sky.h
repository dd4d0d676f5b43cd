#pragma once
// The first layer: a dithered day gradient or a night star field.
#include <cstdint>

void drawSky();
void drawSkyGradient(int32_t bottomIndex, int32_t topIndex, int32_t dither);
void drawStars();
