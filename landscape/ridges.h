#pragma once
// Layers of hills whose crests rise above the horizon, painted far to near.
#include <cstdint>

struct Scene;

// farIndex/nearIndex: the ground ramp the bodies blend into; grain: dither strength;
// maxLayers: the most layers to paint (the layer count drawn here may be smaller).
void drawRidges(Scene& scene, int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t maxLayers);

// The values fixed before the first layer, from the first two pool reads.
struct RidgeSetup {
    int32_t layersWanted; // F, 2..4
    int32_t depth;        // H of the first layer, in rows
    int32_t crestIndex;   // J of the first layer
    int32_t subRowBits;   // G, 0..2
    int32_t baseLine;     // L of the first layer
};
RidgeSetup ridgeSetup(Scene& scene, int32_t firstRead, int32_t secondRead, int32_t grain);
