#pragma once
// Comets, and the jittered radial brightening that also lights the galaxy.
#include <cstdint>

void drawComet();
void paintComet();
void glowBurst(int32_t cx, int32_t cy, int32_t firstRadius, int32_t maxRadius, int32_t factor);
