/*
 * Draws a radius, a distance and several yes/no features from the scene's random sequence, then
 * shades a sphere and lays optional texture and bands over it. Later draws continue the same
 * sequence, so adding, dropping or reordering one changes what follows. With giantPlanet set,
 * nothing is drawn from it here.
 */
#include "planets/big_planet.h"

#include "engine/scene.h"
#include "planets/sphere.h"
#include "planets/surface_bands.h"
#include "planets/surface_texture.h"

namespace skyvale::engine {

namespace {

constexpr int32_t ringStrokes = 14 * 5;

} // namespace

BodyCentre placeBody(Scene& scene, int32_t distance, int32_t radius)
{
    const int32_t a = distance < radius ? radius : distance;
    int32_t x = scene.state.planetOriginX - ((a * cosine(scene.state.lightAngle)) >> 15);
    int32_t y = scene.state.planetOriginY - ((a * sine(scene.state.lightAngle)) >> 15);
    y = y + scene.nextRandom() % 5 - 2;
    // Clamped after the jitter, so its -2..+2 rows cannot push the centre past the limits.
    if (x < scene.state.xMin)
        x = scene.state.xMin;
    if (x > scene.state.xMax)
        x = scene.state.xMax;
    if (y < scene.state.yMin)
        y = scene.state.yMin;
    if (y > scene.state.yMax)
        y = scene.state.yMax;
    return {x, y};
}

void ringPass(Scene& scene, int32_t, int32_t, int32_t radius)
{
    // A radius of 4, the least drawBigPlanet passes, takes no draws; a larger one takes 2 + 2 * 70
    // = 142.
    if (radius <= 4)
        return;
    // The ring's base radius and spread, then two draws per stroke: nothing is painted.
    scene.nextRandom();
    scene.nextRandom();
    for (int32_t i = 0; i < ringStrokes; ++i) {
        scene.nextRandom();
        scene.nextRandom();
    }
}

void drawBigPlanet(Scene& scene)
{
    if (scene.state.giantPlanet)
        return;
    const int32_t limit = scene.state.planetRadiusLimit;
    const int32_t minRadius = limit / 5;
    int32_t radius = minRadius + scene.nextRandom() % (limit - minRadius);
    const bool banded = (scene.nextRandom() & 3) != 0;
    int32_t ringSeed = scene.nextRandom() % 15;
    // The extra draw is taken only without a sun, and ringSeed survives it only when its low two
    // bits are 0.
    if (scene.state.hasSun)
        ringSeed = 0;
    else if ((scene.nextRandom() & 3) != 0)
        ringSeed = 0;
    if (radius < 4)
        radius = 4;
    // With planetOriginX 200 and radius 40 the draw is 0..159, so the distance is 40..238.
    const int32_t distance = radius + (5 * (scene.nextRandom() % (scene.state.planetOriginX - radius))) / 4;
    const BodyCentre centre = placeBody(scene, distance, radius);
    if (ringSeed != 0)
        ringPass(scene, centre.x, centre.y, radius);
    const int32_t terminator = scene.state.hasSun ? scene.state.sunRadius + 64 : 0;
    const int32_t grain = scene.nextRandom() % 5 + 3;
    shadeSphere(scene, centre.x, centre.y, radius, 64, 95, terminator, grain);
    if ((scene.nextRandom() & 1) != 0)
        drawSurfaceTexture(scene, centre.x, centre.y, radius, scene.palette.colour(2));
    if (banded)
        drawSurfaceBands(scene, centre.x, centre.y, radius, scene.state.lightAngle);
}

} // namespace skyvale::engine
