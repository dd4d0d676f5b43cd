#pragma once
#include <cstdint>

void drawCraterField();
void drawCrater(int32_t radius, int32_t x, int32_t y, int32_t withInnerRing);
