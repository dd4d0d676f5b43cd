#pragma once
// The cross-fade between two frames: one weight for every pixel, each 8-bit channel mixed
// alike, so it holds for any PixelFormat.
//
// The rule, exact and the same on every path: with the weight as w8 = 0..256 (w in 1/256),
//     out = (from * (256 - w8) + to * w8 + 128) >> 8   for each byte,
// which is from + (to - from) * w8 / 256 rounded to nearest, halves up; w8 = 0 gives `from`
// and w8 = 256 gives `to`, byte for byte.
#include <cstddef>
#include <cstdint>

namespace skyvale {

inline constexpr uint32_t fullMixWeight = 256;

// The weight `elapsedMs` into a fade of `lengthMs` (0..256, rounded to nearest): 0 at its
// start, 256 from its end on (and for a fade of no length).
uint32_t mixWeight(uint32_t elapsedMs, uint32_t lengthMs);

// out[i] = from[i] mixed towards to[i] by weight (0..256), for `count` pixels. out may be
// from or to.
void mixPixels(const uint32_t* from, const uint32_t* to, uint32_t* out, size_t count, uint32_t weight);

// The same rule a pixel at a time, with no vector instructions: the reference for the fast path.
void mixPixelsPortable(const uint32_t* from, const uint32_t* to, uint32_t* out, size_t count, uint32_t weight);

} // namespace skyvale
