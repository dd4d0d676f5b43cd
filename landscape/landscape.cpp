#include "landscape/landscape.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "landscape/crater_field.h"
#include "landscape/height_field.h"
#include "landscape/ridges.h"
#include "landscape/river.h"
#include "landscape/rock_field.h"
#include "landscape/water.h"

namespace {

constexpr int32_t hazeIndex = 155;
constexpr int32_t defaultNearIndex = 132;

// One or two rows just above the horizon, mixed toward the far ground colour; the
// horizon row itself is left to the ground painters.
void drawHazeLine()
{
    const int32_t k = (poolNext() & 1) + 1;
    const int32_t step = (128 / (k + 1)) * 2;
    const uint32_t colour = palette.colour(hazeIndex);
    for (int32_t j = 1; j <= k; ++j) {
        const int32_t y = scene.horizonY - k + j - 1;
        const int32_t weight = j * step;
        for (int32_t x = scene.xMin; x <= scene.xMax; ++x)
            sceneImage.mixPixel(x, y, weight, colour);
    }
}

} // namespace

void drawGroundGradient(int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t growingGrain)
{
    // No ground rows: stop before the divisions by the row count.
    if (scene.horizonY > scene.yMax)
        return;
    const int32_t rows = scene.yMax - scene.horizonY + 1;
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

    for (int32_t y = scene.horizonY; y <= scene.yMax; ++y) {
        poolReseek();
        uint8_t* p = sceneImage.at(scene.xMin, y);
        for (int32_t x = scene.xMin; x <= scene.xMax; ++x, p += 3) {
            const auto& e = palette.entries[uint32_t(((poolNext() % range) + base) >> 8) & 0xFF];
            p[0] = e[0];
            p[1] = e[1];
            p[2] = e[2];
        }
        base += slope;
        range += growth;
    }
}

void drawLandscape()
{
    int32_t nearIndex = defaultNearIndex;
    if (scene.landKind == 0)
        nearIndex = 147 - (nextRandom() & 7); // hills have a lighter near ground

    drawHazeLine();

    if (scene.landKind >= 0 && scene.landKind <= 2) {
        const int32_t growingGrain = poolNext() & 1;
        drawGroundGradient(hazeIndex, nearIndex, scene.noiseLevel, growingGrain);
    }

    switch (scene.landKind) {
    case 0:
        drawRidges(hazeIndex, nearIndex, scene.noiseLevel, 32767);
        break;
    case 1:
        drawHeightField();
        drawRockField();
        break;
    case 2:
        drawCraterField();
        // The coin comes after every draw of the craters: the river depends on them.
        if (nextRandom() & 1)
            drawRiver();
        drawRockField();
        break;
    case 3:
        drawRidges(hazeIndex, defaultNearIndex, scene.noiseLevel, 2);
        drawWaterReflection();
        break;
    default:
        break;
    }
}
