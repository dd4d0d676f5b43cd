#pragma once
// The rolling terrain at a frame's resolution (see engine/scaled_canvas.h): the rays cast
// again, one per frame column, through the catalogue's map from the catalogue's eye.
#include <cstdint>
#include <vector>

#include "landscape/height_field.h"

namespace skyvale::engine {

struct Scene;

struct TerrainRecord {
    std::vector<uint8_t> map; // 64 x 64, as the rays read it
    HeightFieldView view;     // the catalogue's eye (640 x 480 units)
    int32_t horizonY = 0;
    int32_t width = 0;  // the catalogue's
    int32_t height = 0;
};
void recordTerrain(Scene& scene, TerrainRecord terrain);

} // namespace skyvale::engine
