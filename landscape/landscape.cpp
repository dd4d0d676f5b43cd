#include "landscape/landscape.h"

#include "engine/scene.h"
#include "landscape/crater_field.h"
#include "landscape/ground_scaled.h"
#include "landscape/height_field.h"
#include "landscape/ridges.h"
#include "landscape/river.h"
#include "landscape/rock_field.h"
#include "landscape/water.h"

namespace skyvale::engine {

namespace {

constexpr int32_t hazeIndex = 155;
constexpr int32_t defaultNearIndex = 132;

// One or two rows just above the horizon, mixed toward the far ground colour; the
// horizon row itself is left to the ground painters.
void drawHazeLine(Scene& scene)
{
    const int32_t k = (scene.poolNext() & 1) + 1;
    const int32_t step = (128 / (k + 1)) * 2;
    const uint32_t colour = scene.palette.colour(hazeIndex);
    for (int32_t j = 1; j <= k; ++j) {
        const int32_t y = scene.state.horizonY - k + j - 1;
        const int32_t weight = j * step;
        for (int32_t x = scene.state.xMin; x <= scene.state.xMax; ++x)
            scene.image.mixPixel(x, y, weight, colour);
    }
    if (scene.record)
        recordHaze(scene, {scene.state.horizonY, k, step, colour});
}

} // namespace

void drawGroundGradient(Scene& scene, int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t growingGrain)
{
    // No ground rows: stop before the divisions by the row count.
    if (scene.state.horizonY > scene.state.yMax)
        return;
    const int32_t rows = scene.state.yMax - scene.state.horizonY + 1;
    int32_t spread, range, growth;
    if (growingGrain != 0) {
        spread = 2 * grain;
        growth = (spread * 256) / rows;
        range = growth;
    } else {
        spread = grain;
        range = grain * 256;
        growth = 0;
    }
    int32_t base = (farIndex - spread) * 256;
    const int32_t slope = ((nearIndex - (farIndex - spread)) * 256) / rows;
    const int32_t firstBase = base, firstRange = range;

    const int32_t xMin = scene.state.xMin;
    const int32_t xMax = scene.state.xMax;
    for (int32_t y = scene.state.horizonY; y <= scene.state.yMax; ++y) {
        scene.poolReseek();
        uint8_t* p = scene.image.at(xMin, y);
        // Locals through the row: the pixel stores could otherwise alias the pool, its
        // cursor and the palette and force them to be reloaded at every pixel. A ground
        // much deeper than 512 rows per grain step grows no grain at first (range 0):
        // those rows take the base colour, the pool still read per pixel.
        const GrainDivisor divisor(range);
        const int32_t* const pool = scene.noise.pool.data();
        const auto* const entries = scene.palette.entries.data();
        int32_t cursor = scene.noise.poolCursor;
        for (int32_t x = xMin; x <= xMax; ++x, p += 3) {
            const int32_t v = pool[static_cast<uint32_t>(cursor) & poolMask];
            cursor += 1;
            const auto& e = entries[uint32_t((divisor.remainder(v) + base) >> 8) & 0xFF];
            p[0] = e[0];
            p[1] = e[1];
            p[2] = e[2];
        }
        scene.noise.poolCursor = cursor;
        base += slope;
        range += growth;
    }
    if (scene.record)
        recordGround(scene, {scene.state.horizonY, firstBase, slope, firstRange, growth});
}

void drawLandscape(Scene& scene)
{
    const LandKind kind = scene.state.landKind;
    int32_t nearIndex = defaultNearIndex;
    if (kind == LandKind::hills)
        nearIndex = 147 - (scene.nextRandom() & 7); // hills have a lighter near ground

    drawHazeLine(scene);

    if (kind == LandKind::hills || kind == LandKind::terrain || kind == LandKind::craters) {
        const int32_t growingGrain = scene.poolNext() & 1;
        drawGroundGradient(scene, hazeIndex, nearIndex, scene.state.noiseLevel, growingGrain);
    }

    switch (kind) {
    case LandKind::hills:
        drawRidges(scene, hazeIndex, nearIndex, scene.state.noiseLevel, 32767);
        break;
    case LandKind::terrain:
        drawHeightField(scene);
        drawRockField(scene);
        break;
    case LandKind::craters:
        drawCraterField(scene);
        // The coin comes after every draw of the craters: the river depends on them.
        if (scene.nextRandom() & 1)
            drawRiver(scene);
        drawRockField(scene);
        break;
    case LandKind::lake:
        drawRidges(scene, hazeIndex, defaultNearIndex, scene.state.noiseLevel, 2);
        drawWaterReflection(scene);
        break;
    default:
        break;
    }
}

} // namespace skyvale::engine
