#pragma once
// Glow sprites with a parabolic fall-off, the glow painter and the antialiased disc.
#include <cstdint>
#include <memory>

namespace skyvale::engine {

struct Scene;

// A (2 * radius - 1) square of blue-green-red pixels, centre at (radius - 1, radius - 1);
// empty when radius < 1, or when memory is short (the scene then counts a skipped step).
std::unique_ptr<uint8_t[]> makeGlowSprite(Scene& scene, int32_t radius, int32_t edgeRed, int32_t centreRed, int32_t edgeGreen,
                                          int32_t centreGreen, int32_t edgeBlue, int32_t centreBlue);
void drawGlow(Scene& scene, int32_t x, int32_t y, int32_t radius, double red, double green, double blue);
void drawDisc(Scene& scene, int32_t x, int32_t y, int32_t n, int32_t red, int32_t green, int32_t blue);

} // namespace skyvale::engine
