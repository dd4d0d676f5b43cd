#pragma once
// Shaded, lit discs with soft rims and a soft terminator.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void shadeSphere(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t firstIndex, int32_t lastIndex,
                 int32_t terminatorIndex, int32_t grain);

// The pieces of a shaded disc, exposed for tests.

// Blends the four (or two) rim pixels mirrored about the centre at offsets (dx, dy) with
// a coverage of 0..128.
void shadeEdgePixels(Scene& scene, int32_t dx, int32_t dy, int32_t centerX, int32_t centerY, int32_t leftIndex,
                     int32_t rightIndex, int32_t terminatorIndex, int32_t coverage);
// Paints one grained run of the palette ramp leftIndex..rightIndex across columns x0..x1.
void shadeSpan(Scene& scene, int32_t x0, int32_t x1, int32_t row, int32_t leftIndex, int32_t rightIndex,
               int32_t terminatorIndex, int32_t grain);
// The palette index the unlit side shows on a row: a grained sky colour by day, black at night.
int32_t backdropIndex(Scene& scene, int32_t row);
// Palette entries mixed byte by byte, weight 0..128 towards toIndex; 0xRRGGBB.
uint32_t blendPaletteEntries(Scene& scene, int32_t fromIndex, int32_t toIndex, int32_t weight);

} // namespace skyvale::engine
