#pragma once
// The crater field beyond the catalogue's frame (see engine/scaled_canvas.h): each row's
// craters go on to the sides in slots of the row's spacing, and taller frames get the
// rows that follow below, by the same rules, from the picture's own grain. The
// catalogue's own craters paint themselves through their ellipse marks.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

struct CraterRow {
    int32_t row = 0;      // i, from 0
    int32_t y = 0;
    int32_t size = 0;     // B, doubled before the row: radii run 3 .. B + 2
    int32_t count = 0;    // k, 0..7
    int32_t spacing = 0;  // xMax / k
    int32_t horizonY = 0;
    bool last = false;    // the nearest row the catalogue's frame shows: a tall frame's rows follow it
};
void recordCraterRow(Scene& scene, const CraterRow& row);

} // namespace skyvale::engine
