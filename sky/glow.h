#pragma once
// Glow sprites with a parabolic fall-off, the glow painter and the antialiased disc.
#include <cstdint>
#include <memory>

struct Scene;

// A (2 * radius - 1) square of blue-green-red pixels, centre at (radius - 1, radius - 1);
// empty when radius < 1, or when memory is short (the scene then counts a skipped step).
std::unique_ptr<uint8_t[]> makeGlowSprite(Scene& scene, int32_t radius, int32_t edgeRed, int32_t centreRed, int32_t edgeGreen,
                                          int32_t centreGreen, int32_t edgeBlue, int32_t centreBlue);
// The largest r <= c with r^2 + dy^2 <= c^2 + c (|dy| <= c): how far the lit pixels of
// row dy of a sprite with centre c reach either side of its centre column. guess is
// any start; the reach of a neighbouring row makes it quick.
int32_t glowRowReach(int32_t c, int32_t dy, int32_t guess);
void drawGlow(Scene& scene, int32_t x, int32_t y, int32_t radius, double red, double green, double blue);
void drawDisc(Scene& scene, int32_t x, int32_t y, int32_t n, int32_t red, int32_t green, int32_t blue);
