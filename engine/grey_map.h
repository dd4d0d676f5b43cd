#pragma once
// Square byte maps that wrap around at their edges, and the tools that fill,
// blur, stretch and enlarge them.
#include <cstdint>

#include "engine/random.h"

namespace skyvale::engine {

// One draw per byte, its low 8 bits.
void fillRandomBytes(RandomGenerator& generator, uint8_t* buffer, int32_t n);
// One smoothing pass over a wrapping map; false (map unchanged) when a map wider or
// taller than 1024 cannot get its scratch row and column.
bool smoothWrap(uint8_t* map, int32_t width, int32_t height);
void normalizeRange(uint8_t* map, int32_t n, int32_t lo, int32_t hi);
void doubleWrap(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);

} // namespace skyvale::engine
