#pragma once
// The last layer: haze line, ground gradient and the painter of the scene's landscape kind.
#include <cstdint>

void drawLandscape();
void drawGroundGradient(int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t growingGrain);
