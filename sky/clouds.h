#pragma once
// Daytime clouds fading towards the horizon.
#include <cstdint>
#include <memory>

namespace skyvale::engine {

struct Scene;

void drawClouds(Scene& scene);

// The 256 x 256 wrap-around cloud density map (1,026 draws); empty, without any
// draw, when memory is short.
struct CloudRecord;
// With `recorded`, also keeps the noise and the curve for painting at another size.
std::unique_ptr<uint8_t[]> makeCloudMap(Scene& scene, CloudRecord* recorded = nullptr);

// dst[y][x] += src[y mod srcHeight][x mod srcWidth] over the whole destination,
// wrapping modulo 256.
void addTiled(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
              int32_t srcHeight);

// The density curve: 0 below threshold, then rising to full cover at a rate that
// density (0..39) slows down.
void buildCloudCurve(int32_t threshold, int32_t density, uint8_t curve[256]);

} // namespace skyvale::engine
