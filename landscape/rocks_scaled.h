#pragma once
// Rocks and pebbles at a frame's resolution (see engine/scaled_canvas.h): the outline the
// catalogue walked, antialiased, with its shading ramp and grain; rocks the catalogue's
// frame cut off or left out walked on from the picture's own grain.
#include <cstdint>
#include <vector>

#include "landscape/rock_shadows_scaled.h"
#include "landscape/rock_walk.h"

namespace skyvale::engine {

struct GrainStream;
struct ScaledCanvas;
struct Scene;

struct RockRecord {
    std::vector<RockRow> rows;
    int32_t grain = 0;
    RockWalk walk; // where the catalogue's walk ended: at the base, or cut by the frame
};
void recordRock(Scene& scene, RockRecord rock, const RockShadowsRef& shadows);

struct PebbleRecord {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t lighter = 0; // l, 0..7: the weights are this much weaker
    int32_t leftIndex = 0, rightIndex = 0;
};
void recordPebble(Scene& scene, const PebbleRecord& pebble);

// A rock the catalogue's frame left out (its draws never made): painted from the
// picture's own grain where a larger frame shows it.
struct AbsentRock {
    int32_t centerX = 0, baseY = 0, width = 0, height = 0, darkIndex = 0, lightIndex = 0;
};
void recordAbsentRock(Scene& scene, const AbsentRock& rock, const RockShadowsRef& shadows);

// Paints a rock as drawRock would, its draws from `random` (shadow, outline, base row, or
// a pebble for a small one). For rocks beyond the catalogue's frame.
void paintRockFrom(ScaledCanvas& c, GrainStream& random, const AbsentRock& rock, RockShadows* shadows);

} // namespace skyvale::engine
