#pragma once
// Square byte maps that wrap around at their edges, and the tools that fill,
// blur, stretch and enlarge them.
#include <cstdint>
#include <memory>

void fillRandomBytes(uint8_t* buffer, int32_t n);
void smoothWrap(uint8_t* map, int32_t width, int32_t height);
void normalizeRange(uint8_t* map, int32_t n, int32_t lo, int32_t hi);
void doubleWrap(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst);

inline constexpr int32_t borderTileSize = 64;
// The 64 x 64 grey texture tiled around the picture; empty when memory is short.
std::unique_ptr<uint8_t[]> makeBorderTile();
