#pragma once
#include <cstdint>

void drawRidges(int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t maxLayers);
