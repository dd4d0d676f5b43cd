#include "landscape/water.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

namespace {

constexpr int32_t nearGroundIndex = 132;

inline uint8_t raise(uint8_t value, uint8_t floor) { return value < floor ? floor : value; }

} // namespace

WaterFloor waterFloor()
{
    WaterFloor floor;
    if (scene.isDay == 0) {
        // Read crossed: the blue byte is floored by the red component, the red byte
        // by the blue one.
        const auto& e = palette.entries[nearGroundIndex];
        floor.blue = e[2];
        floor.green = e[1];
        floor.red = e[0];
    }
    return floor;
}

void mirrorWater(const WaveShape& wave, const WaterFloor& floor)
{
    const int32_t horizon = scene.horizonY;
    const int32_t count = sceneHeight - horizon;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t angle = (wave.compression * (count - i)) / (i + 1) + wave.phase;
        const int32_t amplitude = waveAmplitude(wave.amplitude, i, count);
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
            out[0] = raise(in[0], floor.blue);
            out[1] = raise(in[1], floor.green);
            out[2] = raise(in[2], floor.red);
        }
    }
}

void smoothWater()
{
    const int32_t count = sceneHeight - scene.horizonY;
    if (count <= 0)
        return;
    // Row by row, padding bytes included, so each byte column becomes a running average.
    const int32_t stride = sceneImage.stride;
    uint8_t* p = sceneImage.at(0, scene.horizonY);
    uint8_t* const end = p + static_cast<size_t>(count) * stride;
    for (; p < end; ++p)
        *p = uint8_t((p[-stride] + *p) >> 1);
}

void drawWaterReflection()
{
    const WaterFloor floor = waterFloor();

    WaveShape wave{};
    const int32_t e = nextRandom() & 3;
    wave.compression = (nextRandom() % 6000) + (e + 1) * 6000;
    wave.amplitude = (nextRandom() % 13) + 4;
    wave.phase = nextRandom();

    if (sceneHeight - scene.horizonY <= 0)
        return;
    mirrorWater(wave, floor);
    smoothWater();
}
