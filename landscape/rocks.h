#pragma once
// One boulder standing on the ground, and the small row painters it is made of.
#include <cstdint>

#include "landscape/rock_shadows_scaled.h"

namespace skyvale::engine {

struct Scene;

// While the scene records, `shadows` (when given) takes the rock's shadow, so that a
// frame of another size merges it with the field's others.
void drawRock(Scene& scene, int32_t centerX, int32_t baseY, int32_t width, int32_t height, int32_t darkIndex,
              int32_t lightIndex, const RockShadowsRef& shadows = nullptr);

// Three to seven mixed pixels around (x, y): a rock too small for rows.
void drawPebble(Scene& scene, int32_t x, int32_t y, int32_t width, int32_t height, int32_t leftIndex,
                int32_t rightIndex);

// Palette colours ramping from fromIndex to toIndex along a row, dithered by up to
// grain steps; clipped to the scene's columns.
void drawGroundSpan(Scene& scene, int32_t fromX, int32_t toX, int32_t y, int32_t fromIndex, int32_t toIndex,
                    int32_t grain);

// shadePixel calls whose weight grows linearly from fromX (faint) to toX, starting at
// startNumerator / startDenominator of one step.
void shadeRun(Scene& scene, int32_t fromX, int32_t toX, int32_t y, int32_t index, int32_t startNumerator,
              int32_t startDenominator);

// Mixes palette[index] into (x, y) with twice the weight; clipped to the scene's columns only.
void shadePixel(Scene& scene, int32_t x, int32_t y, int32_t index, int32_t weight);

} // namespace skyvale::engine
