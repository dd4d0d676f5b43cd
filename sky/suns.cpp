/*
 * Paints one or two suns when hasSun is set, as plain discs at night and as glows or speckles by
 * day. drawSuns settles places, sizes and a shared glare first, then drawOneSun paints each;
 * numbers come both from nextRandom and from the pool, so the order of the calls decides the
 * picture. At the end the planets' origin moves by an amount that depends on the main sun's
 * radius.
 */
#include "sky/suns.h"

#include <vector>

#include "engine/scene.h"
#include "sky/glow_scaled.h"
#include "sky/glow.h"

namespace skyvale::engine {

namespace {

struct Sun {
    int32_t x;
    int32_t y;
    int32_t radius;
};

// A fuzzy disc of brightened speckles out to seven times the radius, densest at
// the centre.
void drawSpeckledSun(Scene& scene, const Sun& sun)
{
    const int32_t xMin = scene.state.xMin;
    const int32_t xMax = scene.state.xMax;
    const int32_t horizonY = scene.state.horizonY;
    const int32_t outer = 7 * sun.radius;
    std::vector<Hit> hits;
    for (int32_t i = 0; i <= outer; ++i) {
        // Distance j is visited once for each i from j to outer, which makes the centre dense:
        // with radius 6, outer is 42, so j = 0 gets 43 * 12 = 516 hits and j = 42 gets 12.
        for (int32_t j = 0; j <= i; ++j) {
            for (int32_t k = 0; k < 12; ++k) {
                const int32_t a = scene.poolNext() & 0x7FF;
                const int32_t px = sun.x + ((cosine(a) * j) >> 15);
                scene.poolSkip(2);
                const int32_t py = sun.y + ((sine(a) * j) >> 15);
                scene.poolSkip(2);
                if (px >= xMin && px <= xMax && py >= 0 && py < horizonY)
                    scene.image.scalePixel(px, py, 275);
                // Hits outside the image are recorded too, unrounded, since a larger frame may
                // reach them.
                if (scene.record)
                    hits.push_back({float(sun.x + 0.5 + cosine(a) * double(j) / 32768),
                                    float(sun.y + 0.5 + sine(a) * double(j) / 32768)});
            }
        }
    }
    if (scene.record)
        recordHits(scene, std::move(hits), 275, horizonY);
}

void drawOneSun(Scene& scene, const Sun& sun, int32_t glare)
{
    if (!scene.state.isDay) {
        const int32_t k = scene.nextRandom() % 120;
        const int32_t n = (sun.radius * 100) / (k + 40);
        const auto& rim = scene.palette.entries[16];
        const auto& face = scene.palette.entries[31];
        // The face goes on top one size smaller and leaves a ring of the rim's colour.
        drawDisc(scene, sun.x, sun.y, n, rim[2], rim[1], rim[0]);
        drawDisc(scene, sun.x, sun.y, n - 1, face[2], face[1], face[0]);
        return;
    }
    const int32_t look = scene.poolNext() & 3;
    if (look == 0) {
        drawGlow(scene, sun.x, sun.y, glare / 2, 51, 51, 51);
        drawGlow(scene, sun.x, sun.y, sun.radius, 255, 255, 255);
    } else if (look == 1) {
        drawGlow(scene, sun.x, sun.y, glare, 255, 255, 255);
    } else {
        drawSpeckledSun(scene, sun);
    }
}

} // namespace

void drawSuns(Scene& scene)
{
    if (scene.state.hasSun == 0)
        return;

    Sun suns[2];
    int32_t count = 0;
    if (scene.state.sunCount == 2) {
        const int32_t s = (scene.nextRandom() & 3) + 4;
        const int32_t off = scene.nextRandom() % (8 * s) + 2 * s;
        // A companion that would leave the sky on the right goes to the left instead.
        const int32_t x = scene.state.sunX + off > scene.state.xMax ? scene.state.sunX - off : scene.state.sunX + off;
        const int32_t y = scene.state.sunY + scene.nextRandom() % (4 * s) - 2 * s;
        suns[count++] = {x, y, s};
    }
    const int32_t mainRadius = scene.poolNext() % 7 + 6;
    suns[count++] = {scene.state.sunX, scene.state.sunY, mainRadius};

    const int32_t h = scene.state.bands[1].lastRow - scene.state.bands[1].firstRow;
    // The glare runs from h / 4 to just under two thirds of h: 30 to 79 for h = 120. h must be at
    // least 3, or the modulus becomes 0.
    const int32_t glare = scene.nextRandom() % ((5 * h) / 12) + h / 4;

    for (int32_t i = 0; i < count; ++i)
        drawOneSun(scene, suns[i], glare);

    // Keep the planets drawn after this clear of the sun.
    scene.state.planetOriginX -= mainRadius + 3 * scene.state.sunRadius;
}

} // namespace skyvale::engine
