#pragma once
#include <cstdint>

void drawRock(int32_t centerX, int32_t baseY, int32_t width, int32_t height, int32_t darkIndex, int32_t lightIndex);
