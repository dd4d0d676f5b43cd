#pragma once
// Shaded discs at a frame's resolution (see engine/scaled_canvas.h): the catalogue's ramp
// per row, its rim, terminator and backdrop, computed per frame pixel with the picture's
// own grain.
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;

struct SphereRecord {
    struct RowRamp {
        int32_t from;
        int32_t to;
    };
    int32_t centerX = 0;
    int32_t centerY = 0;
    int32_t radius = 0;
    int32_t firstIndex = 0;
    int32_t lastIndex = 0;
    int32_t terminatorIndex = 0;
    int32_t grain = 0;
    // The ramp of the last run painted dy rows from the centre (either side), dy = 0..radius - 1.
    std::vector<RowRamp> rows;
};
void recordSphere(Scene& scene, SphereRecord sphere);

} // namespace skyvale::engine
