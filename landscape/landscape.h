#pragma once
// The last layer: haze line, ground gradient and the painter of the scene's landscape kind.
#include <cstdint>

struct Scene;

void drawLandscape(Scene& scene);
void drawGroundGradient(Scene& scene, int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t growingGrain);

// v % range for the pool's draws (0 <= v <= 32767) and 1 <= range <= maxGrainRange, as a
// multiplication: with m = floor(2^32 / range) + 1 the excess m * range - 2^32 is at most
// range, so v * excess < 2^32 and (v * m) >> 32 is floor(v / range) exactly. The ground
// gradient's grain is at most 4, so its range is at most 2 * 4 * 256 at every size.
inline constexpr int32_t maxGrainRange = 2048;
struct GrainDivisor {
    uint64_t multiplier;
    int32_t range;

    explicit GrainDivisor(int32_t divisor) : multiplier((uint64_t(1) << 32) / uint64_t(divisor) + 1), range(divisor) {}
    int32_t remainder(int32_t v) const { return v - int32_t((uint64_t(v) * multiplier) >> 32) * range; }
};
