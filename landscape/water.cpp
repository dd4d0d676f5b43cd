#include "landscape/water.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

namespace {

constexpr int32_t nearGroundIndex = 132;

inline uint8_t raise(uint8_t value, uint8_t floor) { return value < floor ? floor : value; }

} // namespace

void drawWaterReflection()
{
    // At night no water byte falls below the near ground colour, read crossed:
    // the blue byte is floored by the red component and the red byte by the blue.
    uint8_t floorBlue = 0, floorGreen = 0, floorRed = 0;
    if (scene.isDay == 0) {
        const auto& e = palette.entries[nearGroundIndex];
        floorBlue = e[2];
        floorGreen = e[1];
        floorRed = e[0];
    }

    const int32_t e = nextRandom() & 3;
    const int32_t f = (nextRandom() % 6000) + (e + 1) * 6000;
    const int32_t g = (nextRandom() % 13) + 4;
    const int32_t phase = nextRandom();

    const int32_t horizon = scene.horizonY;
    const int32_t count = sceneHeight - horizon;
    if (count <= 0)
        return;

    for (int32_t i = 0; i < count; ++i) {
        const int32_t angle = (f * (count - i)) / (i + 1) + phase;
        const int32_t amplitude = waveAmplitude(g, i, count);
        const int32_t shift = (sine(angle) * amplitude) >> 15;
        const int32_t source = horizon - shift - i - 1;
        uint8_t* out = sceneImage.at(0, horizon + i);
        for (int32_t x = 0; x < sceneWidth; ++x, out += 3) {
            int32_t s = source - (poolNext() & 7) + 3;
            if (s >= horizon)
                s = horizon - 1;
            if (s < 0)
                s = 0;
            const uint8_t* in = sceneImage.at(x, s);
            out[0] = raise(in[0], floorBlue);
            out[1] = raise(in[1], floorGreen);
            out[2] = raise(in[2], floorRed);
        }
    }

    // A running average down each byte column, padding bytes included, turns the
    // jitter into vertical streaks.
    const int32_t stride = sceneImage.stride;
    uint8_t* p = sceneImage.at(0, horizon);
    uint8_t* const end = p + static_cast<size_t>(count) * stride;
    for (; p < end; ++p)
        *p = uint8_t((p[-stride] + *p) >> 1);
}
