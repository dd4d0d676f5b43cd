/*
 * Paints clouds over the sky of some day scenes by blending one colour through a noise map. The
 * map is built from four random octaves, then turned from noise into coverage by a curve. Each
 * screen row interpolates between two map rows, widens the result by wrapping, fades it near the
 * horizon and blends it into the image. A scene that records also gets the raw noise, curve and
 * row settings, before its own image is painted. The order of the random draws decides the
 * picture, so moving one changes everything drawn after it.
 */
#include "sky/clouds.h"

#include <cmath>
#include <new>

#include "engine/grey_map.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "sky/clouds_scaled.h"

namespace skyvale::engine {

namespace {

constexpr int32_t mapSide = 256;
// The widest coverage row: 256 map columns plus a widening of at most 398.
constexpr int32_t maxCoverage = 656;

void fillOctave(Scene& scene, uint8_t* map, int32_t n, int32_t range)
{
    for (int32_t i = 0; i < n; ++i)
        map[i] = uint8_t(scene.nextRandom() % range);
}

} // namespace

void addTiled(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
              int32_t srcHeight)
{
    for (int32_t y = 0; y < dstHeight; ++y) {
        const uint8_t* s = src + size_t(y % srcHeight) * size_t(srcWidth);
        uint8_t* d = dst + size_t(y) * size_t(dstWidth);
        for (int32_t x = 0; x < dstWidth; ++x)
            d[x] = uint8_t(d[x] + s[x % srcWidth]);
    }
}

void buildCloudCurve(int32_t threshold, int32_t density, uint8_t curve[256])
{
    // The constants are single-precision values; the base stays in double, the span
    // is kept in single precision.
    const double base = double(density) * double(0.01f) + double(0.1f);
    // At threshold + span the exponent is 1 and cover is 1 - base: threshold 80 and density 10
    // give base 0.2 and span 105, so entry 185 is 204. The last entry runs from 250 at density 0
    // down to 177 at density 39.
    const float span = float(double(255 - threshold) * double(0.6f));
    for (int32_t i = 0; i < 256; ++i) {
        if (i < threshold) {
            curve[i] = 0;
            continue;
        }
        const double cover = (1.0 - std::pow(base, double(i - threshold) / double(span))) * 255.0 + 0.5;
        curve[i] = uint8_t(int32_t(cover));
    }
}

std::unique_ptr<uint8_t[]> makeCloudMap(Scene& scene, CloudRecord* recorded)
{
    std::unique_ptr<uint8_t[]> m16(new (std::nothrow) uint8_t[16 * 16]);
    std::unique_ptr<uint8_t[]> m32(new (std::nothrow) uint8_t[32 * 32]);
    std::unique_ptr<uint8_t[]> m64(new (std::nothrow) uint8_t[64 * 64]);
    std::unique_ptr<uint8_t[]> m128(new (std::nothrow) uint8_t[128 * 128]);
    std::unique_ptr<uint8_t[]> result(new (std::nothrow) uint8_t[mapSide * mapSide]);
    if (!m16 || !m32 || !m64 || !m128 || !result) {
        scene.skipStep();
        return nullptr;
    }

    // Four octaves of value noise, each half the amplitude and twice the frequency
    // of the one before.
    fillOctave(scene, m16.get(), 256, 136);
    doubleWrap(m16.get(), 16, 16, m32.get());
    doubleWrap(m32.get(), 32, 32, m64.get());
    doubleWrap(m64.get(), 64, 64, m128.get());
    fillOctave(scene, m16.get(), 256, 68);
    doubleWrap(m16.get(), 16, 16, m32.get());
    doubleWrap(m32.get(), 32, 32, m64.get());
    fillOctave(scene, m16.get(), 256, 34);
    doubleWrap(m16.get(), 16, 16, m32.get());
    fillOctave(scene, m16.get(), 256, 17);

    // Smallest map first: each sum must be complete before it is tiled into the next size.
    addTiled(m32.get(), 32, 32, m16.get(), 16, 16);
    addTiled(m64.get(), 64, 64, m32.get(), 32, 32);
    addTiled(m128.get(), 128, 128, m64.get(), 64, 64);
    doubleWrap(m128.get(), 128, 128, result.get());

    const int32_t threshold = scene.nextRandom() % 110 + 80;
    const int32_t density = scene.nextRandom() % 40;
    uint8_t curve[256];
    buildCloudCurve(threshold, density, curve);
    uint8_t* r = result.get();
    // Copied before the loop below overwrites the noise with coverage, because the scaled painter
    // interpolates the noise first and applies the curve afterwards.
    if (scene.record && recorded) {
        recorded->map.assign(r, r + mapSide * mapSide);
        std::copy(curve, curve + 256, recorded->curve.begin());
        recorded->threshold = threshold;
    }
    for (int32_t i = 0; i < mapSide * mapSide; ++i)
        r[i] = curve[r[i]];
    return result;
}

void drawClouds(Scene& scene)
{
    if (!scene.state.isDay)
        return;
    if (scene.poolNext() & 1)
        return;
    CloudRecord recorded;
    const std::unique_ptr<uint8_t[]> map = makeCloudMap(scene, scene.record ? &recorded : nullptr);
    uint32_t colour = (scene.poolNext() & 1) ? scene.palette.colour(42) : scene.palette.colour(63);
    if (scene.nextRandom() % 3 == 0)
        colour = 0xFFFFFF;

    const int32_t rows = scene.state.horizonY - 1;
    const int32_t fadeStart = (3 * scene.state.horizonY) / 4;
    const int32_t zoom = scene.nextRandom() % 250 + 150;
    // Tested only after the zoom draw, so a sky without rows uses up the same random numbers as
    // any other.
    if (rows <= 0 || !map)
        return;
    if (scene.record) {
        recorded.colour = colour;
        recorded.rows = rows;
        recorded.fadeStart = fadeStart;
        recorded.zoom = zoom;
        recorded.horizonY = scene.state.horizonY;
        recordClouds(scene, std::move(recorded));
    }

    uint8_t value[mapSide];
    uint8_t coverage[maxCoverage];
    for (int32_t y = 0; y < rows; ++y) {
        // Step through the map's rows at 255 / rows per screen row, interpolating.
        const int32_t src = (255 * y) / rows;
        // With 300 rows, row 101 gives 25755 / 300: map row 85, remainder 255, so the lower row
        // weighs 255 of 300. As y stays below rows, src is at most 254 and the lower row is still
        // inside the map.
        const int32_t frac = (255 * y) % rows;
        const uint8_t* upper = map.get() + size_t(src) * mapSide;
        const uint8_t* lower = upper + mapSide;
        for (int32_t x = 0; x < mapSide; ++x)
            value[x] = uint8_t((upper[x] * (rows - frac) + lower[x] * frac) / rows);

        // Lower rows show more of the map, as a ceiling seen in perspective.
        const int32_t widen = (zoom * y) / rows;
        const int32_t half = widen >> 1;
        const int32_t length = mapSide + widen;
        // Half the widening goes to each side. With widen 100, k = 0 reads column -50, which the
        // mask wraps to 206; this needs mapSide to be a power of two.
        for (int32_t k = 0; k < length; ++k)
            coverage[k] = value[uint32_t(k - half) & (mapSide - 1)];

        if (y >= fadeStart) {
            const int32_t remaining = scene.state.horizonY - y - 1;
            // For horizonY 400 the fade starts at row 300 with 99/99 and ends at row 398 with
            // 1/99. A row that gets here lies above horizonY - 1, so fadeRows is at least 1.
            const int32_t fadeRows = scene.state.horizonY - fadeStart - 1;
            for (int32_t k = 0; k < length; ++k)
                coverage[k] = uint8_t((coverage[k] * remaining) / fadeRows);
        }
        scene.image.blendSpanStretched(0, y, scene.width, coverage, length, colour);
    }
}

} // namespace skyvale::engine
