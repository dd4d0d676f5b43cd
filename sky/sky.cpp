/*
 * Paints the sky into the scene's image: a star field at night, a dithered gradient by day, with
 * faint stars over it about one time in three. The random numbers come from the scene in sequence,
 * so adding, dropping or reordering a draw changes the picture here and what later draws receive.
 * When scene.record is set, the values worked out on the way are also handed on for a repaint at
 * another size, which takes nothing more from that sequence.
 */
#include "sky/sky.h"

#include <algorithm>
#include <vector>

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "sky/sky_scaled.h"

namespace skyvale::engine {

namespace {

// One row of the gradient, xMin..xMax, one draw per pixel. Grain 0 means the
// modulus comes at run time.
template <int32_t Grain>
void gradientRow(Scene& scene, uint8_t* p, int32_t acc, int32_t colStep, int32_t runtimeGrain = Grain)
{
    constexpr int32_t maxColumns = 4096;
    int32_t draws[maxColumns];
    const int32_t columns = scene.state.xMax - scene.state.xMin + 1;
    for (int32_t done = 0; done < columns; done += maxColumns) {
        const int32_t n = std::min(maxColumns, columns - done);
        scene.nextRandomBlock(draws, n);
        for (int32_t i = 0; i < n; ++i, p += 3) {
            const int32_t grain = Grain ? Grain : runtimeGrain;
            // Indices are kept in 256ths, so the grain decides between neighbouring entries: with
            // acc 10368 (entry 40.5) and grain 512, a remainder of 100 gives entry 40 and one of
            // 200 gives 41.
            const int32_t index = ((draws[i] % grain) + acc) >> 8;
            const auto& e = scene.palette.entries[uint32_t(index) & 0xFF];
            p[0] = e[0];
            p[1] = e[1];
            p[2] = e[2];
            acc += colStep;
        }
    }
}

} // namespace

void drawSkyGradient(Scene& scene, int32_t bottomIndex, int32_t topIndex, int32_t dither)
{
    const int32_t r = scene.nextRandom();
    // A sun lights the sky's right-hand side more strongly.
    const int32_t tilt = 8 * scene.state.hasSun + (r & 3);
    const int32_t colStep = (tilt * 256) / (scene.state.xMax - scene.state.xMin + 1);
    // Tilt and dither are taken off in advance, so the horizon row stays below bottomIndex even at
    // its right end with the largest grain. dither must not be 0, since it becomes the modulus.
    const int32_t start = bottomIndex - 1 - tilt - dither;
    const int32_t rowStep = ((topIndex - start) * 256) / (scene.state.horizonY - scene.state.yMin + 1);
    const int32_t grain = dither * 256;

    int32_t rowBase = start * 256;
    for (int32_t y = scene.state.horizonY; y >= scene.state.yMin; --y) {
        uint8_t* p = scene.image.at(scene.state.xMin, y);
        // The grain's modulus is one of four values: a constant divisor lets the
        // compiler replace the division by a multiplication.
        switch (grain) {
        case 256: gradientRow<256>(scene, p, rowBase, colStep); break;
        case 512: gradientRow<512>(scene, p, rowBase, colStep); break;
        case 768: gradientRow<768>(scene, p, rowBase, colStep); break;
        case 1024: gradientRow<1024>(scene, p, rowBase, colStep); break;
        default: gradientRow<0>(scene, p, rowBase, colStep, grain); break;
        }
        rowBase += rowStep;
    }
    if (scene.record)
        recordSkyGradient(scene, {start, rowStep, colStep, grain, scene.state.horizonY});
}

void drawStars(Scene& scene)
{
    const int32_t count = scene.nextRandom() % 50 + 75;
    std::vector<StarRecord> recorded;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t x = scene.state.xMin + scene.nextRandom() % (scene.state.xMax - scene.state.xMin);
        const int32_t y = scene.state.yMin + scene.nextRandom() % (scene.state.horizonY - scene.state.yMin);
        uint32_t colour;
        if (scene.state.isDay) {
            // A faint star: a random colour averaged with the sky under it.
            const uint32_t p = scene.image.getPixel(x, y);
            // Separate statements fix the order of the draws, blue first; within one expression
            // the order would be open. The record keeps this random half, not the average, because
            // the repaint averages it with its own sky.
            const uint32_t randomB = uint32_t(scene.nextRandom() & 255);
            const uint32_t randomG = uint32_t(scene.nextRandom() & 255);
            const uint32_t randomR = uint32_t(scene.nextRandom() & 255);
            const uint32_t b = (randomB + (p & 255)) / 2;
            const uint32_t g = (randomG + ((p >> 8) & 255)) / 2;
            const uint32_t r = (randomR + ((p >> 16) & 255)) / 2;
            colour = (r << 16) | (g << 8) | b;
            if (scene.record)
                recorded.push_back({x, y, (randomR << 16) | (randomG << 8) | randomB});
        } else {
            // Twelve bits from each draw make a 24-bit colour: 0xABC and 0x123 give 0xABC123.
            const uint32_t c1 = uint32_t(scene.nextRandom());
            const uint32_t c2 = uint32_t(scene.nextRandom());
            colour = ((c1 & 0xFFF) << 12) | (c2 & 0xFFF);
            if (scene.record)
                recorded.push_back({x, y, colour});
        }
        scene.image.putPixel(x, y, colour);
    }
    if (scene.record)
        recordStars(scene, std::move(recorded), scene.state.horizonY, scene.state.isDay != 0);
}

void drawSky(Scene& scene)
{
    if (!scene.state.isDay) {
        drawStars(scene);
        return;
    }
    // The gradient has to be there first, as a day star reads the pixel under it.
    drawSkyGradient(scene, 63, 32, scene.state.noiseLevel);
    if (scene.nextRandom() % 3 == 0)
        drawStars(scene);
}

} // namespace skyvale::engine
