#pragma once
// Swirled warped-noise textures blended over a disc.
#include <cstdint>

void drawSurfaceTexture(int32_t centerX, int32_t centerY, int32_t radius, uint32_t colour);
