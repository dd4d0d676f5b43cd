#include "sky/sky.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

void drawSkyGradient(int32_t bottomIndex, int32_t topIndex, int32_t dither)
{
    const int32_t r = nextRandom();
    // A sun lights the sky's right-hand side more strongly.
    const int32_t tilt = 8 * scene.hasSun + (r & 3);
    const int32_t colStep = (tilt * 256) / (scene.xMax - scene.xMin + 1);
    const int32_t start = bottomIndex - 1 - tilt - dither;
    const int32_t rowStep = ((topIndex - start) * 256) / (scene.horizonY - scene.yMin + 1);
    const int32_t grain = dither * 256;

    int32_t rowBase = start * 256;
    for (int32_t y = scene.horizonY; y >= scene.yMin; --y) {
        int32_t acc = rowBase;
        uint8_t* p = sceneImage.at(scene.xMin, y);
        for (int32_t x = scene.xMin; x <= scene.xMax; ++x, p += 3) {
            const int32_t index = ((nextRandom() % grain) + acc) >> 8;
            const auto& e = palette.entries[uint32_t(index) & 0xFF];
            p[0] = e[0];
            p[1] = e[1];
            p[2] = e[2];
            acc += colStep;
        }
        rowBase += rowStep;
    }
}

void drawStars()
{
    const int32_t count = nextRandom() % 50 + 75;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t x = scene.xMin + nextRandom() % (scene.xMax - scene.xMin);
        const int32_t y = scene.yMin + nextRandom() % (scene.horizonY - scene.yMin);
        uint32_t colour;
        if (scene.isDay) {
            // A faint star: a random colour averaged with the sky under it.
            const uint32_t p = sceneImage.getPixel(x, y);
            const uint32_t b = ((nextRandom() & 255) + (p & 255)) / 2;
            const uint32_t g = ((nextRandom() & 255) + ((p >> 8) & 255)) / 2;
            const uint32_t r = ((nextRandom() & 255) + ((p >> 16) & 255)) / 2;
            colour = (r << 16) | (g << 8) | b;
        } else {
            const uint32_t c1 = uint32_t(nextRandom());
            const uint32_t c2 = uint32_t(nextRandom());
            colour = ((c1 & 0xFFF) << 12) | (c2 & 0xFFF);
        }
        sceneImage.putPixel(x, y, colour);
    }
}

void drawSky()
{
    if (!scene.isDay) {
        drawStars();
        return;
    }
    drawSkyGradient(63, 32, scene.noiseLevel);
    if (nextRandom() % 3 == 0)
        drawStars();
}
