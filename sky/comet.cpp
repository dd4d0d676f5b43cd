/*
 * Lights a comet by brightening pixels already in the picture: scalePixel multiplies by a factor
 * over 256, so 270 turns 100 into 105. After drawComet has decided that one appears, paintComet
 * places the head, lights it with glowBurst and fans rays out on the side away from dir. Random
 * draws and poolSkip calls come before the clipping test, so their sequence does not depend on
 * which points are visible. While scene.record is set, the same points are collected unclipped and
 * handed over after each burst or tail.
 */
#include "sky/comet.h"

#include <vector>

#include "engine/scene.h"
#include "sky/burst_scaled.h"
#include "sky/glow_scaled.h"

namespace skyvale::engine {

void glowBurst(Scene& scene, int32_t cx, int32_t cy, int32_t firstRadius, int32_t maxRadius, int32_t factor)
{
    // The sun's position varies the number of rings of large bursts.
    const int32_t q = 1 + (maxRadius > 16 ? (scene.state.sunX & 3) : 0);
    const int32_t step = maxRadius / q;
    // A burst without any radius has no pass to make (and would never end).
    if (step < 1)
        return;
    const int32_t xMin = scene.state.xMin;
    const int32_t xMax = scene.state.xMax;
    const int32_t horizonY = scene.state.horizonY;
    BurstCounts counts(cx, cy, scene.record ? maxRadius : 0, factor, horizonY);
    // Every pass starts again at firstRadius, so the middle is hit most: from 0 to maxRadius 22
    // with q at 4, passes end at 5, 10, 15 and 20, and radius 3 is lit by all four.
    for (int32_t end = step; end <= maxRadius; end += step) {
        for (int32_t i = firstRadius; i <= end; ++i) {
            for (int32_t off = 0; off < 2048; off += 20) {
                const int32_t angle = off + scene.nextRandom() % 20;
                const int32_t px = cx + (cosine(angle) * i) / 32768;
                scene.poolSkip(2);
                const int32_t py = cy + (sine(angle) * i) / 32768;
                scene.poolSkip(2);
                if (px >= xMin && px <= xMax && py >= 0 && py < horizonY)
                    scene.image.scalePixel(px, py, factor);
                if (scene.record)
                    counts.add(px, py);
            }
        }
    }
    if (scene.record)
        recordBurst(scene, std::move(counts));
}

void paintComet(Scene& scene)
{
    const int32_t w = scene.state.xMax - scene.state.xMin;
    const int32_t c = w / 4 + scene.nextRandom() % (w / 5);
    const int32_t len = c / 2;
    const int32_t margin = len / 4;

    const int32_t hx = scene.nextRandom() % (scene.state.sunX - margin - scene.state.xMin);
    const int32_t hy = (scene.nextRandom() % (margin + scene.state.horizonY - scene.state.yMin)) / 2;
    const int32_t dir = scene.nextRandom() & 0x7FF;

    glowBurst(scene, hx, hy, 0, (scene.nextRandom() & 7) + 15, 270);

    const int32_t spread = 2048 / (scene.nextRandom() % 40 + 32);
    const int32_t layers = scene.nextRandom() % 3 + 3;
    const int32_t widen = spread / layers;

    const int32_t xMin = scene.state.xMin;
    const int32_t xMax = scene.state.xMax;
    const int32_t skyTop = scene.state.bands[1].firstRow;
    const int32_t skyBottom = scene.state.bands[1].lastRow;
    // Each fan layer is wider and shorter than the one before, so the tail fades
    // towards its sides and its end.
    int32_t rayLength = len;
    std::vector<Hit> hits;
    // widen is at least 28 / 5 = 5, so the loop advances. The last layer can be 10 shorter than
    // the first, so len must be at least 12 to keep minimum above zero.
    for (int32_t s = 0; s <= spread; s += widen, rayLength -= 2) {
        const int32_t minimum = (3 * rayLength) / 5;
        for (int32_t ang = dir - s; ang <= dir + s; ang += 5) {
            const int32_t a = ang + (scene.nextRandom() & 3);
            const int32_t cosA = cosine(a);
            const int32_t sinA = sine(a);
            for (int32_t i = 2;; ++i) {
                // Redrawing the cut at each step frays the ray ends: with rayLength 100, step 40
                // is still certain, step 41 ends the ray one time in 60 and step 100 ends it for
                // sure.
                const int32_t t = scene.nextRandom() % minimum;
                if (i >= rayLength - t)
                    break;
                const int32_t px = hx - ((cosA * i) >> 15);
                scene.poolSkip(2);
                const int32_t py = hy - ((sinA * i) >> 15);
                scene.poolSkip(2);
                if (px >= xMin && px <= xMax && py >= skyTop && py < skyBottom)
                    scene.image.scalePixel(px, py, 265);
                if (scene.record)
                    hits.push_back({float(hx + 0.5 - cosA * double(i) / 32768), float(hy + 0.5 - sinA * double(i) / 32768)});
            }
        }
    }
    if (scene.record)
        recordHits(scene, std::move(hits), 265, skyBottom);
}

void drawComet(Scene& scene)
{
    if (!scene.state.isDay)
        return;
    if ((scene.nextRandom() & 1) == 0)
        return;
    paintComet(scene);
}

} // namespace skyvale::engine
