#pragma once
// Rows of embossed craters, growing with their distance below the horizon.
#include <cstdint>

void drawCraterField();
void drawCrater(int32_t radius, int32_t x, int32_t y, int32_t withInnerRing);
