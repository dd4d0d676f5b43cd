#include "sky/sky.h"

#include <algorithm>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

namespace {

// One row of the gradient, xMin..xMax, one draw per pixel. Grain 0 means the
// modulus comes at run time.
template <int32_t Grain>
void gradientRow(uint8_t* p, int32_t acc, int32_t colStep, int32_t runtimeGrain = Grain)
{
    constexpr int32_t maxColumns = 4096;
    int32_t draws[maxColumns];
    const int32_t columns = scene.xMax - scene.xMin + 1;
    for (int32_t done = 0; done < columns; done += maxColumns) {
        const int32_t n = std::min(maxColumns, columns - done);
        nextRandomBlock(draws, n);
        for (int32_t i = 0; i < n; ++i, p += 3) {
            const int32_t grain = Grain ? Grain : runtimeGrain;
            const int32_t index = ((draws[i] % grain) + acc) >> 8;
            const auto& e = palette.entries[uint32_t(index) & 0xFF];
            p[0] = e[0];
            p[1] = e[1];
            p[2] = e[2];
            acc += colStep;
        }
    }
}

} // namespace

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
        uint8_t* p = sceneImage.at(scene.xMin, y);
        // The grain's modulus is one of four values: a constant divisor lets the
        // compiler replace the division by a multiplication.
        switch (grain) {
        case 256: gradientRow<256>(p, rowBase, colStep); break;
        case 512: gradientRow<512>(p, rowBase, colStep); break;
        case 768: gradientRow<768>(p, rowBase, colStep); break;
        case 1024: gradientRow<1024>(p, rowBase, colStep); break;
        default: gradientRow<0>(p, rowBase, colStep, grain); break;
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
