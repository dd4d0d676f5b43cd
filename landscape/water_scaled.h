#pragma once
// The lake's reflection at a frame's resolution (see engine/scaled_canvas.h): it mirrors
// what the frame shows above the horizon, so it paints last and reads the frame's image.
#include <cstdint>

#include "landscape/water.h"

namespace skyvale::engine {

struct Scene;

struct WaterRecord {
    int32_t horizonY = 0;
    int32_t rows = 0; // the catalogue's water rows
    WaveShape wave{};
    WaterFloor floor{};
};
void recordWater(Scene& scene, const WaterRecord& water);

} // namespace skyvale::engine
