#include "landscape/water.h"

#include "engine/scene.h"
#include "landscape/water_scaled.h"

namespace skyvale::engine {

namespace {

constexpr int32_t nearGroundIndex = 132;

inline uint8_t raise(uint8_t value, uint8_t floor) { return value < floor ? floor : value; }

} // namespace

WaterFloor waterFloor(Scene& scene)
{
    WaterFloor floor;
    if (scene.state.isDay == 0) {
        // Read crossed: the blue byte is floored by the red component, the red byte
        // by the blue one.
        const auto& e = scene.palette.entries[nearGroundIndex];
        floor.blue = e[2];
        floor.green = e[1];
        floor.red = e[0];
    }
    return floor;
}

void mirrorWater(Scene& scene, const WaveShape& wave, const WaterFloor& floor)
{
    const int32_t horizon = scene.state.horizonY;
    const int32_t count = scene.height - horizon;
    // Locals throughout: the pixel stores could otherwise alias the pool, its cursor and
    // the image and force them to be reloaded at every pixel.
    const int32_t* const pool = scene.noise.pool.data();
    int32_t cursor = scene.noise.poolCursor;
    uint8_t* const pixels = scene.image.pixels();
    const int32_t stride = scene.image.stride;
    const int32_t width = scene.width;
    const uint8_t floorBlue = floor.blue, floorGreen = floor.green, floorRed = floor.red;
    for (int32_t i = 0; i < count; ++i) {
        // The quotient falls steeply with depth, so ripples crowd at the horizon and widen toward
        // the bottom: with compression 6000 and 100 rows it is 600000 on row 0 and 60 on row 99.
        const int32_t angle = (wave.compression * (count - i)) / (i + 1) + wave.phase;
        const int32_t amplitude = waveAmplitude(wave.amplitude, i, count);
        const int32_t shift = (sine(angle) * amplitude) >> 15;
        const int32_t source = horizon - shift - i - 1;
        uint8_t* out = pixels + (horizon + i) * stride;
        for (int32_t x = 0; x < width; ++x, out += 3) {
            int32_t s = source - (pool[static_cast<uint32_t>(cursor) & poolMask] & 7) + 3;
            cursor += 1;
            // Held above the horizon, because the rows from there down are being overwritten by
            // this same loop.
            if (s >= horizon)
                s = horizon - 1;
            if (s < 0)
                s = 0;
            const uint8_t* in = pixels + s * stride + 3 * x;
            out[0] = raise(in[0], floorBlue);
            out[1] = raise(in[1], floorGreen);
            out[2] = raise(in[2], floorRed);
        }
    }
    scene.noise.poolCursor = cursor;
}

void smoothWater(Scene& scene)
{
    const int32_t count = scene.height - scene.state.horizonY;
    if (count <= 0)
        return;
    // Row by row, padding bytes included, so each byte column becomes a running average.
    const int32_t stride = scene.image.stride;
    uint8_t* p = scene.image.at(0, scene.state.horizonY);
    uint8_t* const end = p + static_cast<size_t>(count) * stride;
    // The row above is already averaged, so its share halves with each row: 100 above two rows of
    // 200 gives 150, then 175.
    for (; p < end; ++p)
        *p = uint8_t((p[-stride] + *p) >> 1);
}

void drawWaterReflection(Scene& scene)
{
    const WaterFloor floor = waterFloor(scene);

    WaveShape wave{};
    const int32_t e = scene.nextRandom() & 3;
    wave.compression = (scene.nextRandom() % 6000) + (e + 1) * 6000;
    wave.amplitude = (scene.nextRandom() % 13) + 4;
    wave.phase = scene.nextRandom();

    // Checked after the four draws, so a picture without water rows moves the random sequence on
    // just as far.
    if (scene.height - scene.state.horizonY <= 0)
        return;
    if (scene.record)
        recordWater(scene, {scene.state.horizonY, scene.height - scene.state.horizonY, wave, floor});
    mirrorWater(scene, wave, floor);
    smoothWater(scene);
}

} // namespace skyvale::engine
