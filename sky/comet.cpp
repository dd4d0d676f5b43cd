#include "sky/comet.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

void glowBurst(int32_t cx, int32_t cy, int32_t firstRadius, int32_t maxRadius, int32_t factor)
{
    // The sun's position varies the number of rings of large bursts.
    const int32_t q = 1 + (maxRadius > 16 ? (scene.sunX & 3) : 0);
    const int32_t step = maxRadius / q;
    // A burst without any radius has no pass to make (and would never end).
    if (step < 1)
        return;
    const int32_t xMin = scene.xMin;
    const int32_t xMax = scene.xMax;
    const int32_t horizonY = scene.horizonY;
    for (int32_t end = step; end <= maxRadius; end += step) {
        for (int32_t i = firstRadius; i <= end; ++i) {
            for (int32_t off = 0; off < 2048; off += 20) {
                const int32_t angle = off + nextRandom() % 20;
                const int32_t px = cx + (cosine(angle) * i) / 32768;
                poolSkip(2);
                const int32_t py = cy + (sine(angle) * i) / 32768;
                poolSkip(2);
                if (px >= xMin && px <= xMax && py >= 0 && py < horizonY)
                    sceneImage.scalePixel(px, py, factor);
            }
        }
    }
}

void paintComet()
{
    const int32_t w = scene.xMax - scene.xMin;
    const int32_t c = w / 4 + nextRandom() % (w / 5);
    const int32_t len = c / 2;
    const int32_t margin = len / 4;

    const int32_t hx = nextRandom() % (scene.sunX - margin - scene.xMin);
    const int32_t hy = (nextRandom() % (margin + scene.horizonY - scene.yMin)) / 2;
    const int32_t dir = nextRandom() & 0x7FF;

    glowBurst(hx, hy, 0, (nextRandom() & 7) + 15, 270);

    const int32_t spread = 2048 / (nextRandom() % 40 + 32);
    const int32_t layers = nextRandom() % 3 + 3;
    const int32_t widen = spread / layers;

    const int32_t xMin = scene.xMin;
    const int32_t xMax = scene.xMax;
    const int32_t skyTop = scene.bands[1].firstRow;
    const int32_t skyBottom = scene.bands[1].lastRow;
    // Each fan layer is wider and shorter than the one before, so the tail fades
    // towards its sides and its end.
    int32_t rayLength = len;
    for (int32_t s = 0; s <= spread; s += widen, rayLength -= 2) {
        const int32_t minimum = (3 * rayLength) / 5;
        for (int32_t ang = dir - s; ang <= dir + s; ang += 5) {
            const int32_t a = ang + (nextRandom() & 3);
            const int32_t cosA = cosine(a);
            const int32_t sinA = sine(a);
            for (int32_t i = 2;; ++i) {
                const int32_t t = nextRandom() % minimum;
                if (i >= rayLength - t)
                    break;
                const int32_t px = hx - ((cosA * i) >> 15);
                poolSkip(2);
                const int32_t py = hy - ((sinA * i) >> 15);
                poolSkip(2);
                if (px >= xMin && px <= xMax && py >= skyTop && py < skyBottom)
                    sceneImage.scalePixel(px, py, 265);
            }
        }
    }
}

void drawComet()
{
    if (!scene.isDay)
        return;
    if ((nextRandom() & 1) == 0)
        return;
    paintComet();
}
