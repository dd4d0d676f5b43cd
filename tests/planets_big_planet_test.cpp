#include <gtest/gtest.h>

#include <algorithm>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "planets/big_planet.h"
#include "planets/surface_texture.h"
#include "tests/scene_fixture.h"

namespace {

// A night scene without a sun: the disc's shading makes no draws, only pool reads.
class BigPlanetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = SceneState{};
        ASSERT_TRUE(prepareTestScene(300, 0));
        scene.planetRadiusLimit = 159;
        scene.isDay = 0;
        scene.noiseLevel = 2;
        scene.sunRadius = 10;
        scene.planetOriginX = 600;
        scene.planetOriginY = 150;
        scene.lightAngle = 10;
        seedAndFillPool(555);
        // Entry i holds i in its blue byte; the texture colour (entry 2) is black.
        setPaletteRange(0, 255, [](int32_t i) { return uint32_t(i); });
        setPaletteColour(2, 0);
    }
    static bool imageIsBlack() { return imageIsUniform(0); }
};

// What the layer will do, read from a copy of the generator's next draws.
struct PlanetPlan {
    int32_t radius = 0;
    bool banded = false;
    bool ring = false;
    bool textured = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t draws = 0; // everything but the bands
};

PlanetPlan planAhead()
{
    const uint32_t saved = randomGenerator.state;
    PlanetPlan plan;
    auto draw = [&] {
        ++plan.draws;
        return nextRandom();
    };
    const int32_t limit = scene.planetRadiusLimit, minRadius = limit / 5;
    plan.radius = std::max(4, minRadius + draw() % (limit - minRadius));
    plan.banded = (draw() & 3) != 0;
    plan.ring = draw() % 15 != 0;
    if (scene.hasSun)
        plan.ring = false;
    else if ((draw() & 3) != 0)
        plan.ring = false;
    const int32_t distance = plan.radius + (5 * (draw() % (scene.planetOriginX - plan.radius))) / 4;
    plan.x = std::clamp(scene.planetOriginX - ((distance * cosine(scene.lightAngle)) >> 15), scene.xMin, scene.xMax);
    const int32_t y = scene.planetOriginY - ((distance * sine(scene.lightAngle)) >> 15) + draw() % 5 - 2;
    plan.y = std::clamp(y, scene.yMin, scene.yMax);
    if (plan.ring)
        plan.draws += 142;
    for (int32_t i = plan.ring ? 142 : 0; i > 0; --i)
        nextRandom();
    draw(); // grain
    plan.textured = (draw() & 1) != 0;
    if (plan.textured) {
        const int32_t e = textureCells(plan.radius);
        plan.draws += 256 * e * e + 12 * (e + 1) * (e + 1);
    }
    randomGenerator.state = saved;
    return plan;
}

TEST_F(BigPlanetTest, GiantSceneMakesNoDrawAndPaintsNothing)
{
    scene.giantPlanet = 1;
    const uint32_t state = randomGenerator.state;
    const int32_t cursor = noisePool.poolCursor;
    drawBigPlanet();
    EXPECT_EQ(randomGenerator.state, state);
    EXPECT_EQ(noisePool.poolCursor, cursor);
    EXPECT_TRUE(imageIsBlack());
}

TEST_F(BigPlanetTest, RingPassDrawsButNeverPaints)
{
    struct RingCase {
        int32_t radius;
        int32_t draws;
    };
    for (const RingCase c : {RingCase{-1, 0}, RingCase{4, 0}, RingCase{5, 142}, RingCase{158, 142}}) {
        const uint32_t expected = stateAfter(c.draws);
        ringPass(320, 150, c.radius);
        EXPECT_EQ(randomGenerator.state, expected) << c.radius;
    }
    EXPECT_TRUE(imageIsBlack());
}

TEST_F(BigPlanetTest, PlaceBodyGoesAgainstTheLightAndStaysInTheImage)
{
    struct PlaceCase {
        int32_t distance, radius, originX, originY, lightAngle;
        int32_t x, y; // before the row jitter and the clamp
    };
    const PlaceCase cases[] = {
        {100, 20, 600, 150, 0, 500, 150},
        {5, 20, 600, 150, 0, 580, 150},      // raised to the radius
        {700, 20, 600, 150, 0, -100, 150},   // clamped to the left edge
        {100, 20, 600, -40, 0, 500, -40},    // clamped to the top row
        {100, 20, 600, 500, 0, 500, 500},    // clamped to the bottom row
        {300, 20, 600, 150, 100, 600 - ((300 * cosine(100)) >> 15), 150 - ((300 * sine(100)) >> 15)},
        {300, 20, 600, 150, -100, 600 - ((300 * cosine(-100)) >> 15), 150 - ((300 * sine(-100)) >> 15)},
    };
    for (const auto& c : cases) {
        scene.planetOriginX = c.originX;
        scene.planetOriginY = c.originY;
        scene.lightAngle = c.lightAngle;
        const uint32_t saved = randomGenerator.state;
        const int32_t jitter = nextRandom() % 5 - 2;
        const uint32_t after = randomGenerator.state;
        randomGenerator.state = saved;
        const BodyCentre centre = placeBody(c.distance, c.radius);
        EXPECT_EQ(randomGenerator.state, after);
        EXPECT_EQ(centre.x, std::clamp(c.x, 0, 639)) << c.distance << " " << c.lightAngle;
        EXPECT_EQ(centre.y, std::clamp(c.y + jitter, 0, 479)) << c.distance << " " << c.lightAngle;
    }
}

TEST_F(BigPlanetTest, LayerDrawsInItsOrderAndPaintsTheDisc)
{
    // Scenes without bands, so that every draw is known: with and without a sun, with
    // and without the ring pass and the texture.
    int covered[2][2][2] = {};
    int tried = 0;
    for (uint32_t seed = 1; seed < 4000; ++seed) {
        for (int32_t hasSun : {0, 1}) {
            scene.hasSun = hasSun;
            seedRandom(seed);
            const PlanetPlan plan = planAhead();
            if (plan.banded || covered[hasSun][plan.ring][plan.textured] >= 2)
                continue;
            ++covered[hasSun][plan.ring][plan.textured];
            ++tried;
            fillTestImage(0);
            const uint32_t expected = stateAfter(plan.draws);
            const int32_t cursor = noisePool.poolCursor;
            drawBigPlanet();
            EXPECT_EQ(randomGenerator.state, expected) << "seed " << seed << " sun " << hasSun;
            EXPECT_GT(noisePool.poolCursor, cursor);
            // Radius and place: painted just inside the rim on the lit side, nothing beyond it.
            ASSERT_GE(plan.radius, 31);
            ASSERT_LE(plan.radius, 158);
            if (plan.y < 300 && plan.x + plan.radius + 1 < 640) {
                EXPECT_NE(sceneImage.at(plan.x + plan.radius - 3, plan.y)[0], 0) << "seed " << seed;
                EXPECT_EQ(sceneImage.at(plan.x + plan.radius + 1, plan.y)[0], 0) << "seed " << seed;
            }
        }
    }
    EXPECT_GE(tried, 6);
    for (int ring : {0, 1})
        for (int textured : {0, 1})
            EXPECT_GT(covered[0][ring][textured], 0) << ring << textured;
    for (int textured : {0, 1})
        EXPECT_GT(covered[1][0][textured], 0);
}

TEST_F(BigPlanetTest, NothingBelowTheHorizon)
{
    // A planet straddling the horizon, with bands and textures in some of the scenes.
    scene.horizonY = 160;
    scene.bands[2].lastRow = 160;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        fillTestImage(0);
        seedRandom(seed);
        drawBigPlanet();
        EXPECT_FALSE(imageIsBlack());
        for (int y = 160; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(sceneImage.getPixel(x, y), 0u) << x << "," << y << " seed " << seed;
    }
}

} // namespace
