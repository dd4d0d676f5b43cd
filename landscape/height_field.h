#pragma once
// Rolling terrain seen in perspective: a small wrap-around height map rendered by
// casting one ray per picture column.
#include <array>
#include <bit>
#include <cstdint>

namespace skyvale::engine {

struct Scene;

void drawHeightField(Scene& scene);

// The viewpoint fixed for one picture size and horizon.
struct HeightFieldView {
    int32_t eyeRow;       // Y0, the vanishing row above the horizon
    int32_t eyeHeight;    // in 1/1024 of a map value
    int32_t viewDistance; // in pixels
    int32_t startSlope;   // the line of sight's fall per step at the start of each ray
};
HeightFieldView heightFieldView(int32_t width, int32_t height, int32_t horizonY);

// The ray's sideways step for column x.
inline int32_t rayStepX(int32_t x, int32_t width, int32_t viewDistance)
{
    return ((2 * x - width) * 4096) / viewDistance;
}

// From this depth counter on, a ray takes two sub-rows a step.
inline constexpr int32_t farRayDistance = 1200;

// The steps of every ray: the first nearRaySteps advance one sub-row each, the rest
// two (the step whose first advance reaches farRayDistance is the first double one).
inline constexpr int32_t rayStepCount = 900;
inline constexpr int32_t nearRaySteps = farRayDistance / 2 - 1;

// The depth z (in 1/16 map rows) at which step `step` (from 0) samples the map; the
// depth after a step is the one the next step samples at.
constexpr int32_t raySampleDepth(int32_t step)
{
    return step < nearRaySteps ? step : 2 * step - nearRaySteps;
}
inline constexpr int32_t maxRayDepth = raySampleDepth(rayStepCount);

// floor(a / z) for 0 <= a < 2^31 and depths 1 <= z <= maxRayDepth as a multiply and
// a shift. With F = 31 + ceil(log2 z) and m = ceil(2^F / z), the multiplier's excess
// e = m z - 2^F is below z, so e a < 2^F and a m / 2^F never reaches the next
// integer above a / z; m <= 2^32 keeps a m below 2^63.
struct DepthReciprocal {
    uint64_t multiplier = 0;
    uint32_t shift = 0;
};

constexpr std::array<DepthReciprocal, maxRayDepth + 1> makeDepthReciprocals()
{
    std::array<DepthReciprocal, maxRayDepth + 1> table{};
    for (int32_t z = 1; z <= maxRayDepth; ++z) {
        const uint32_t shift = 31 + uint32_t(std::bit_width(uint32_t(z - 1)));
        table[z].multiplier = ((uint64_t(1) << shift) + uint64_t(z) - 1) / uint64_t(z);
        table[z].shift = shift;
    }
    return table;
}
inline constexpr std::array<DepthReciprocal, maxRayDepth + 1> depthReciprocals = makeDepthReciprocals();

inline uint32_t divideByDepth(uint32_t a, int32_t z)
{
    const DepthReciprocal& r = depthReciprocals[z];
    return uint32_t((uint64_t(a) * r.multiplier) >> r.shift);
}

// n / (2 z) and n / (4096 z), truncated toward zero like the integer division they
// replace: floor(floor(|n| / k) / z) = floor(|n| / (k z)), and the sign goes back on.
inline int32_t divideByTwiceDepth(int32_t n, int32_t z)
{
    const uint32_t a = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    const int32_t q = int32_t(divideByDepth(a >> 1, z));
    return n < 0 ? -q : q;
}

// 64-bit: on tall pictures the projected offset outgrows 32 bits.
inline int32_t divideByDepthRows(int64_t n, int32_t z)
{
    const uint64_t a = n < 0 ? 0u - uint64_t(n) : uint64_t(n);
    const int32_t q = int32_t(divideByDepth(uint32_t(a >> 12), z));
    return n < 0 ? -q : q;
}

// A colour shaded by map value s: 128 keeps it, lower darkens toward half, higher
// lightens toward white.
uint32_t shadeByHeight(uint32_t rgb, int32_t s);

} // namespace skyvale::engine
