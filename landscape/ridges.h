#pragma once
// Layers of hills whose crests rise above the horizon, painted far to near.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

// farIndex/nearIndex: the ground ramp the bodies blend into; grain: dither strength;
// maxLayers: the most layers to paint (the layer count drawn here may be smaller).
void drawRidges(Scene& scene, int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t maxLayers);

// The values fixed before the first layer, from the first two pool reads.
struct RidgeSetup {
    int32_t layersWanted; // 2..4
    int32_t depth;        // of the first layer, in rows; each next layer twice as deep
    int32_t crestIndex;   // the palette index of the first layer's crest; two less a layer
    int32_t subRowBits;   // 0..2: the crest walks in 1 / 2^subRowBits rows
    int32_t baseLine;     // the first layer's top; each next layer starts at the one before's foot
};
RidgeSetup ridgeSetup(Scene& scene, int32_t firstRead, int32_t secondRead, int32_t grain);

} // namespace skyvale::engine
