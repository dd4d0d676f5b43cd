#pragma once
// A lake below the horizon: the picture above it mirrored, waved, jittered and
// smeared downward into soft streaks.
#include <cstdint>

void drawWaterReflection();

// The wave's largest displacement in rows at water row i of count rows, for
// displacement limit g: flat at the horizon, g on the last row.
inline int32_t waveAmplitude(int32_t g, int32_t i, int32_t count) { return (g * (i + 1)) / count; }
