#pragma once
// A lake below the horizon: the picture above it mirrored, waved, jittered and
// smeared downward into soft streaks.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawWaterReflection(Scene& scene);

// The wave drawn for one lake.
struct WaveShape {
    int32_t compression; // f, 6000..29999
    int32_t amplitude;   // g, the largest displacement in rows, 4..16
    int32_t phase;       // 0..32767
};

// The lowest value each stored byte (blue, green, red) of a water pixel may take.
struct WaterFloor {
    uint8_t blue = 0, green = 0, red = 0;
};

// The wave's largest displacement in rows at water row i of count rows, for
// displacement limit g: flat at the horizon, g on the last row.
inline int32_t waveAmplitude(int32_t g, int32_t i, int32_t count) { return (g * (i + 1)) / count; }

// Night water never falls below the near ground colour; by day there is no floor.
WaterFloor waterFloor(Scene& scene);

// Rows horizonY.. of the scene become the waved, jittered mirror of the rows above;
// one pool read per water pixel.
void mirrorWater(Scene& scene, const WaveShape& wave, const WaterFloor& floor);

// Each water byte becomes the mean of itself and the finished byte one row above.
void smoothWater(Scene& scene);

} // namespace skyvale::engine
