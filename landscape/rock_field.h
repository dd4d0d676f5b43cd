#pragma once
// Rows of boulder clusters receding from the viewer toward the horizon.
#include <cstdint>

#include "landscape/rock_shadows_scaled.h"

namespace skyvale::engine {

struct Scene;

void drawRockField(Scene& scene);

// A funnel of boulder pairs centred around x, standing on the rows below y.
void drawRockCluster(Scene& scene, int32_t x, int32_t y, int32_t widthRange, int32_t heightRange, int32_t spread,
                     int32_t darkIndex, int32_t lightIndex, const RockShadowsRef& shadows = nullptr);

} // namespace skyvale::engine
