#include "landscape/crater_field.h"

#include "engine/scene.h"
#include "engine/ellipse.h"
#include "landscape/crater_field_scaled.h"

namespace skyvale::engine {

namespace {

constexpr int32_t groundBand = 4;

} // namespace

void drawCrater(Scene& scene, int32_t radius, int32_t x, int32_t y, int32_t withInnerRing)
{
    if (radius <= 1)
        return;
    // Half the radius, rounded up: 5 gives 3, while 2 gives 1 and returns before anything is drawn
    // from the pool.
    const int32_t h = radius - (radius >> 1);
    if (h <= 1)
        return;
    const int32_t s = (scene.poolNext() & 1) + 1;
    if (withInnerRing != 0)
        brightenEllipse(scene, x, y, 8 * radius - 1, radius - 1, h - 1, groundBand, 0, -1, 0, 0, 32767);
    // Dark below-left, light above-right: the ground shows through as an embossed rim.
    brightenEllipse(scene, x, y, 8 * radius, radius, h, groundBand, 0, -s, 0, 0, 32767);
    brightenEllipse(scene, x + 1, y - 1, 8 * radius, radius, h, groundBand, 0, s, 0, 0, 32767);
}

namespace {

// Whether row i of n, at y with size b, is the nearest the catalogue's frame shows (or the
// first, when it shows none): a tall frame follows it with rows of its kind.
bool nearestRow(const Scene& scene, int32_t i, int32_t n, int32_t y, int32_t b)
{
    const int32_t last = scene.state.yMax;
    const int32_t nextY = scene.state.horizonY + ((i + 1) * 2 * b) / 3;
    return y <= last ? i == n - 1 || nextY > last : i == 0;
}

} // namespace

void drawCraterField(Scene& scene)
{
    const int32_t n = scene.nextRandom() % 3 + 3;
    int32_t b = (scene.state.yMax - scene.state.horizonY) / (n * n);
    for (int32_t i = 0; i < n; ++i) {
        b = 2 * b;
        const int32_t y = scene.state.horizonY + (i * b) / 3;
        const int32_t k = scene.poolNext() & 7;
        if (k == 0) {
            if (scene.record)
                recordCraterRow(scene, {i, y, b, 0, 0, scene.state.horizonY, nearestRow(scene, i, n, y, b)});
            continue;
        }
        const int32_t spacing = scene.state.xMax / k;
        for (int32_t j = 0; j < k; ++j) {
            const int32_t x = scene.poolNext() % spacing + j * spacing;
            const int32_t radius = scene.poolNext() % b + 3;
            const int32_t withInnerRing = (scene.poolNext() & 7) == 0 ? 1 : 0;
            drawCrater(scene, radius, x, y, withInnerRing);
        }
        if (scene.record)
            recordCraterRow(scene, {i, y, b, k, spacing, scene.state.horizonY, nearestRow(scene, i, n, y, b)});
    }
}

} // namespace skyvale::engine
