/*
 * Scatters shaded bodies over the sky and pits them with craters. drawMoons picks each body's
 * size, place and grain, shades the disc, textures it or not on one random bit, then hands the
 * same centre, radius and grain to drawMoonCraters, which passes its picks one by one to
 * drawMoonCrater. The choices come from the scene's one generator, so adding, dropping or
 * reordering a draw changes whatever is placed after it.
 */
#include "planets/moons.h"

#include <cmath>

#include "engine/scene.h"
#include "planets/big_planet.h"
#include "engine/ellipse.h"
#include "planets/crater_spot_scaled.h"
#include "planets/sphere.h"
#include "planets/surface_texture.h"

namespace skyvale::engine {

namespace {

constexpr int32_t moonBand = 3;

int32_t truncatedRoot(int32_t v) { return static_cast<int32_t>(std::sqrt(static_cast<double>(v))); }

} // namespace

void drawMoonCrater(Scene& scene, int32_t distance, int32_t angle, int32_t size, int32_t radius, int32_t centerX,
                    int32_t centerY, int32_t rim, int32_t grain)
{
    // Craters near the limb are seen edge-on.
    int32_t inner = size;
    int32_t outer = size;
    // From a quarter of the radius outwards, the two radii along the line to the centre shrink
    // with the gap left to the limb, and the outer one is cut to end there. With radius 100,
    // distance 90 and size 20, gap is 10, inner is 200 / 14 = 14 and outer is 14 - 1 = 13, which
    // would pass the limb and becomes 10.
    if (distance >= radius / 4) {
        const int32_t gap = radius - distance;
        inner = (gap * size) / (gap + 4);
        outer = size > 4 ? inner - inner / 8 : inner;
        if (outer + distance > radius)
            outer = gap;
    }
    // The rim mark takes 1 off both radii, which must leave at least 1. Nothing has been drawn
    // from the generator yet.
    if (inner <= 1 || outer <= 1)
        return;
    const int32_t mx = centerX + ((distance * cosine(angle)) >> 15);
    const int32_t my = centerY + ((distance * sine(angle)) >> 15);
    const int32_t k = (scene.nextRandom() & 1) + grain / 2;
    const int32_t across = angle + 512;
    // At other sizes the three marks are one soft spot, recorded here in place of the marks.
    PaintRecord* const record = scene.record;
    CraterSpot spot;
    spot.band = moonBand;
    spot.clipX = centerX, spot.clipY = centerY, spot.clipRadius = radius;
    // Recording is off while the marks are painted, so nothing may return before it is restored.
    // Each prediction has to come directly before its own brightenEllipse call, because both must
    // start from the same generator state.
    scene.record = nullptr;
    if (rim == 1) {
        if (record)
            spot.parts[spot.count++] = predictCraterPart(scene, mx, my, size - 1, inner - 1, outer - 1, across, -1);
        brightenEllipse(scene, mx, my, size - 1, inner - 1, outer - 1, moonBand, across, -1, centerX, centerY, radius);
    }
    // A darkened floor, and the same ellipse brightened one pixel up and to the right.
    if (record)
        spot.parts[spot.count++] = predictCraterPart(scene, mx, my, size, inner, outer, across, -k);
    brightenEllipse(scene, mx, my, size, inner, outer, moonBand, across, -k, centerX, centerY, radius);
    if (record)
        spot.parts[spot.count++] = predictCraterPart(scene, mx + 1, my - 1, size, inner, outer, across, k);
    brightenEllipse(scene, mx + 1, my - 1, size, inner, outer, moonBand, across, k, centerX, centerY, radius);
    scene.record = record;
    if (record)
        recordCraterSpot(scene, spot);
}

void drawMoonCraters(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t grain)
{
    if (radius < 5)
        return;
    const int32_t r2 = radius * radius;
    int32_t maxSize = (2 * radius) / 4;
    const int32_t count = (3 * (scene.nextRandom() % (radius / 2) + radius)) / 4;
    for (int32_t i = 0; i < count; ++i) {
        // The cap shrinks before the first crater too: for radius 100 it goes from 50 to 47, 45,
        // 43 and settles at 15, where 15 / 16 is 0.
        if (maxSize > radius / 8)
            maxSize = maxSize - maxSize / 16;
        int32_t angle = scene.nextRandom() % 2048;
        if (angle % 512 == 0)
            angle = angle + 3;
        // Centres spread evenly over the disc's area; sizes held within the half-chord there.
        const int32_t s = scene.nextRandom() % r2;
        const int32_t distance = truncatedRoot(s);
        int32_t chord = truncatedRoot(r2 - s);
        if (chord > maxSize)
            chord = maxSize;
        // A half-chord of 1 would make the remainder below divide by zero. Past this test the size
        // falls in 2..chord.
        if (chord - 1 <= 0)
            continue;
        const int32_t size = scene.nextRandom() % (chord - 1) + 2;
        const int32_t rim = ((scene.nextRandom() & 7) == 0 || size > radius / 4) ? 1 : 0;
        drawMoonCrater(scene, distance, angle, size, radius, centerX, centerY, rim, grain);
    }
}

void drawMoons(Scene& scene)
{
    const int32_t limit = scene.state.planetRadiusLimit;
    const int32_t big = (7 * limit) / 8;
    const bool giant = scene.state.giantPlanet != 0;
    const int32_t n = giant ? 1 : scene.nextRandom() % 5 + 1;
    // The palette index at which light begins in the ramp 96..127; 0 leaves the body wholly lit. A
    // sun radius of 10 gives 106, so indices 96..105 show the backdrop.
    const int32_t terminator = scene.state.hasSun ? scene.state.sunRadius + 96 : 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t radius;
        int32_t distance;
        int32_t grain;
        if (giant) {
            // Needs big above 4, and the next line needs planetOriginX above the radius, for the
            // remainders to have positive divisors. A big of 70 gives radii 38..70.
            radius = big - (scene.nextRandom() % (big - 4)) / 2;
            distance = radius + (3 * (scene.nextRandom() % (scene.state.planetOriginX - radius))) / 4;
            grain = scene.nextRandom() % 6 + 2;
        } else {
            radius = (scene.nextRandom() % 16) / n + 2 * scene.state.hasSun + 4;
            distance = radius + scene.nextRandom() % (scene.state.planetOriginX - radius);
            grain = scene.nextRandom() % 3 + 1;
        }
        BodyCentre centre = placeBody(scene, distance, radius);
        // Scattered up or down, not held inside the image.
        centre.y = centre.y + scene.nextRandom() % (scene.state.yMax / 2) - scene.state.yMax / 4;
        shadeSphere(scene, centre.x, centre.y, radius, 96, 127, terminator, grain);
        if ((scene.nextRandom() & 1) != 0)
            drawSurfaceTexture(scene, centre.x, centre.y, radius, scene.palette.colour(3));
        drawMoonCraters(scene, centre.x, centre.y, radius, grain);
    }
}

} // namespace skyvale::engine
