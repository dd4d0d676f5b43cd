#pragma once
// The rock field beyond the catalogue's frame (see engine/scaled_canvas.h): each row's
// clusters go on to the sides at the row's spacing, and taller frames get the rows that
// follow below, by the same rules, from the picture's own grain.
#include <cstdint>

#include "landscape/rock_shadows_scaled.h"

namespace skyvale::engine {

struct Scene;

struct RockFieldRow {
    int32_t row = 0;   // i, from 1
    int32_t y = 0;     // the row's base line
    int32_t size = 0;  // d, doubled before the row
    int32_t heightRange = 0, widthRange = 0;
    int32_t lightIndex = 0;
    int32_t xMin = 0;  // where the catalogue's clusters began
    int32_t xEnd = 0;  // and where the next would have stood
    bool last = false; // the nearest row the catalogue's frame shows: a tall frame's rows follow it
};
void recordRockFieldRow(Scene& scene, const RockFieldRow& row, const RockShadowsRef& shadows);

} // namespace skyvale::engine
