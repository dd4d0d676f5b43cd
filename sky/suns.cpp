#include "sky/suns.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "sky/glow.h"

namespace {

struct Sun {
    int32_t x;
    int32_t y;
    int32_t radius;
};

// A fuzzy disc of brightened speckles out to seven times the radius, densest at
// the centre.
void drawSpeckledSun(const Sun& sun)
{
    const int32_t xMin = scene.xMin;
    const int32_t xMax = scene.xMax;
    const int32_t horizonY = scene.horizonY;
    const int32_t outer = 7 * sun.radius;
    for (int32_t i = 0; i <= outer; ++i) {
        for (int32_t j = 0; j <= i; ++j) {
            for (int32_t k = 0; k < 12; ++k) {
                const int32_t a = poolNext() & 0x7FF;
                const int32_t px = sun.x + ((cosine(a) * j) >> 15);
                poolSkip(2);
                const int32_t py = sun.y + ((sine(a) * j) >> 15);
                poolSkip(2);
                if (px >= xMin && px <= xMax && py >= 0 && py < horizonY)
                    sceneImage.scalePixel(px, py, 275);
            }
        }
    }
}

void drawOneSun(const Sun& sun, int32_t glare)
{
    if (!scene.isDay) {
        const int32_t k = nextRandom() % 120;
        const int32_t n = (sun.radius * 100) / (k + 40);
        const auto& rim = palette.entries[16];
        const auto& face = palette.entries[31];
        drawDisc(sun.x, sun.y, n, rim[2], rim[1], rim[0]);
        drawDisc(sun.x, sun.y, n - 1, face[2], face[1], face[0]);
        return;
    }
    const int32_t look = poolNext() & 3;
    if (look == 0) {
        drawGlow(sun.x, sun.y, glare / 2, 51, 51, 51);
        drawGlow(sun.x, sun.y, sun.radius, 255, 255, 255);
    } else if (look == 1) {
        drawGlow(sun.x, sun.y, glare, 255, 255, 255);
    } else {
        drawSpeckledSun(sun);
    }
}

} // namespace

void drawSuns()
{
    if (scene.hasSun == 0)
        return;

    Sun suns[2];
    int32_t count = 0;
    if (scene.sunCount == 2) {
        const int32_t s = (nextRandom() & 3) + 4;
        const int32_t off = nextRandom() % (8 * s) + 2 * s;
        // A companion that would leave the sky on the right goes to the left instead.
        const int32_t x = scene.sunX + off > scene.xMax ? scene.sunX - off : scene.sunX + off;
        const int32_t y = scene.sunY + nextRandom() % (4 * s) - 2 * s;
        suns[count++] = {x, y, s};
    }
    const int32_t mainRadius = poolNext() % 7 + 6;
    suns[count++] = {scene.sunX, scene.sunY, mainRadius};

    const int32_t h = scene.bands[1].lastRow - scene.bands[1].firstRow;
    const int32_t glare = nextRandom() % ((5 * h) / 12) + h / 4;

    for (int32_t i = 0; i < count; ++i)
        drawOneSun(suns[i], glare);

    // Keep the planets drawn after this clear of the sun.
    scene.planetOriginX -= mainRadius + 3 * scene.sunRadius;
}
