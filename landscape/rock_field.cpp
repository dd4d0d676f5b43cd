#include "landscape/rock_field.h"

#include "engine/scene.h"
#include "landscape/rock_field_scaled.h"
#include "landscape/rocks.h"

void drawRockCluster(Scene& scene, int32_t x, int32_t y, int32_t widthRange, int32_t heightRange, int32_t spread,
                     int32_t darkIndex, int32_t lightIndex)
{
    int32_t o = scene.poolNext() % 3 + 3;
    if (spread < 8)
        o = scene.poolNext() % 2 + 1;
    const int32_t rowStep = (spread / o) / 8 + 1;
    const int32_t t = spread / (2 * o - 1);
    if (widthRange == 0)
        widthRange = 1;
    if (heightRange == 0)
        heightRange = 1;

    int32_t e = spread;
    int32_t left = x - spread / 2;
    if (e == 0)
        return;
    // The bound is in rows: a large row step leaves fewer pair rows, or none.
    for (int32_t ry = y + rowStep; ry < y + o; ry += rowStep) {
        if (e > 0) {
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t offset = side == 0 ? 0 : e;
                const int32_t rx = scene.poolNext() % (t + 1) + offset + left;
                const int32_t rw = scene.poolNext() % ((3 * widthRange) / 4 + 1) + widthRange / 8 + 1;
                const int32_t rh = scene.poolNext() % ((3 * heightRange) / 4 + 1) + heightRange / 8 + 1;
                drawRock(scene, rx, ry, rw, rh, darkIndex, lightIndex);

                // Satellites stand one row lower, in front, on the boulder's outer side.
                const int32_t m = scene.poolNext() % 4 + 3;
                for (int32_t i = 0; i < m; ++i) {
                    int32_t s = scene.poolNext() % rw + 1;
                    if (side == 0)
                        s = -s;
                    const int32_t sw = scene.poolNext() % (rw / 2 + 1) + rw / 8;
                    const int32_t sh = scene.poolNext() % (rh / 2 + 1) + rh / 8;
                    drawRock(scene, rx + s, ry + 1, sw, sh, darkIndex, lightIndex);
                }
            }
        }
        left += t + 1;
        e -= 2 * (t + 1);
        if (e == 0)
            return;
    }
}

void drawRockField(Scene& scene)
{
    const int32_t c = (scene.nextRandom() & 3) + 2;
    int32_t d = (scene.state.yMax - scene.state.horizonY) / (c * c);
    int32_t rowY = scene.state.horizonY + d;
    int32_t lightIndex = 159;
    for (int32_t i = 1; i <= c + 1; ++i) {
        d = 2 * d;
        const int32_t heightRange = d / (scene.poolNext() % 5 + 3);
        const int32_t widthRange = d / (scene.poolNext() % 4 + 1);
        int32_t x = scene.state.xMin;
        while (x < scene.state.xMax) {
            scene.poolReseek();
            const int32_t spread = scene.poolNext() % (d + 1) + d / 8 + 1;
            const int32_t y = rowY + 2 * (scene.poolNext() % (2 * i) - i);
            drawRockCluster(scene, x, y, widthRange, heightRange, spread, 128, lightIndex);
            x += (scene.poolNext() % d + d) / 2 + widthRange;
        }
        if (scene.record)
            recordRockFieldRow(scene, {i, rowY, d, heightRange, widthRange, lightIndex, scene.state.xMin, x, i == c + 1});
        rowY += d;
        lightIndex -= 2;
    }
}
