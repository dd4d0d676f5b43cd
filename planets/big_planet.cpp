#include "planets/big_planet.h"

#include "engine/random.h"
#include "engine/scene_state.h"
#include "planets/sphere.h"
#include "planets/surface_bands.h"
#include "planets/surface_texture.h"

namespace {

constexpr int32_t ringStrokes = 14 * 5;

} // namespace

BodyCentre placeBody(int32_t distance, int32_t radius)
{
    const int32_t a = distance < radius ? radius : distance;
    int32_t x = scene.planetOriginX - ((a * cosine(scene.lightAngle)) >> 15);
    int32_t y = scene.planetOriginY - ((a * sine(scene.lightAngle)) >> 15);
    y = y + nextRandom() % 5 - 2;
    if (x < scene.xMin)
        x = scene.xMin;
    if (x > scene.xMax)
        x = scene.xMax;
    if (y < scene.yMin)
        y = scene.yMin;
    if (y > scene.yMax)
        y = scene.yMax;
    return {x, y};
}

void ringPass(int32_t, int32_t, int32_t radius)
{
    if (radius <= 4)
        return;
    // The ring's base radius and spread, then two draws per stroke: nothing is painted.
    nextRandom();
    nextRandom();
    for (int32_t i = 0; i < ringStrokes; ++i) {
        nextRandom();
        nextRandom();
    }
}

void drawBigPlanet()
{
    if (scene.giantPlanet)
        return;
    const int32_t limit = scene.planetRadiusLimit;
    const int32_t minRadius = limit / 5;
    int32_t radius = minRadius + nextRandom() % (limit - minRadius);
    const bool banded = (nextRandom() & 3) != 0;
    int32_t ringSeed = nextRandom() % 15;
    if (scene.hasSun)
        ringSeed = 0;
    else if ((nextRandom() & 3) != 0)
        ringSeed = 0;
    if (radius < 4)
        radius = 4;
    const int32_t distance = radius + (5 * (nextRandom() % (scene.planetOriginX - radius))) / 4;
    const BodyCentre centre = placeBody(distance, radius);
    if (ringSeed != 0)
        ringPass(centre.x, centre.y, radius);
    const int32_t terminator = scene.hasSun ? scene.sunRadius + 64 : 0;
    const int32_t grain = nextRandom() % 5 + 3;
    shadeSphere(centre.x, centre.y, radius, 64, 95, terminator, grain);
    if ((nextRandom() & 1) != 0)
        drawSurfaceTexture(centre.x, centre.y, radius, palette.colour(2));
    if (banded)
        drawSurfaceBands(centre.x, centre.y, radius, scene.lightAngle);
}
