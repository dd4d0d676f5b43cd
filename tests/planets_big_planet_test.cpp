/*
 * Tests the big planet layer by forecasting it. One helper takes the generator's next draws, works
 * out from them which planet is coming and how many draws it costs, and then puts the generator
 * back. The layer then runs from the same state and must leave the generator exactly where the
 * forecast says, so a draw added, lost or moved shows up even if the picture looks right. Ring
 * pass and placement are also tested alone, with their own draw counts. The remaining tests look
 * at pixels: nothing for a giant scene, a lit rim, and black rows from the horizon down.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/random.h"
#include "engine/scene.h"
#include "planets/big_planet.h"
#include "planets/surface_texture.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// A night scene without a sun: the disc's shading makes no draws, only pool reads.
class BigPlanetTest : public SceneTest {
protected:
    void SetUp() override
    {
        // The assertion stops the set-up at once on failure, since everything after it writes into
        // the prepared scene.
        ASSERT_TRUE(prepareTestScene(scene, 300, 0));
        // With 159 the radii run from 159 / 5 = 31 to 31 + 127 = 158, the bounds the layer test
        // asserts.
        scene.state.planetRadiusLimit = 159;
        scene.state.isDay = 0;
        scene.state.noiseLevel = 2;
        scene.state.sunRadius = 10;
        scene.state.planetOriginX = 600;
        scene.state.planetOriginY = 150;
        scene.state.lightAngle = 10;
        seedAndFillPool(scene, 555);
        // Entry i holds i in its blue byte; the texture colour (entry 2) is black.
        setPaletteRange(scene, 0, 255, [](int32_t i) { return uint32_t(i); });
        setPaletteColour(scene, 2, 0);
    }
    bool imageIsBlack() { return imageIsUniform(scene, 0); }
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

// Repeats the layer's choices in the layer's own order, since each value depends on how many draws
// came before it. The count leaves out bands, so it can be compared with the generator only when
// the planet is not banded. planetOriginX must exceed the radius, or the remainder taken for the
// distance has no valid divisor.
PlanetPlan planAhead(Scene& scene)
{
    const uint32_t saved = scene.random.state;
    PlanetPlan plan;
    auto draw = [&] {
        ++plan.draws;
        return scene.nextRandom();
    };
    const int32_t limit = scene.state.planetRadiusLimit, minRadius = limit / 5;
    plan.radius = std::max(4, minRadius + draw() % (limit - minRadius));
    plan.banded = (draw() & 3) != 0;
    plan.ring = draw() % 15 != 0;
    // A sun rules the ring out without a draw; without one a further draw keeps the ring one time
    // in four. The two kinds of scene therefore differ by one draw from here on.
    if (scene.state.hasSun)
        plan.ring = false;
    else if ((draw() & 3) != 0)
        plan.ring = false;
    // With the origin at 600 and a radius of 100 the remainder reaches 499, so the distance
    // reaches 100 + 2495 / 4 = 723. That would put the centre left of the image, hence the clamp.
    const int32_t distance = plan.radius + (5 * (draw() % (scene.state.planetOriginX - plan.radius))) / 4;
    plan.x = std::clamp(scene.state.planetOriginX - ((distance * cosine(scene.state.lightAngle)) >> 15),
                        scene.state.xMin, scene.state.xMax);
    const int32_t y = scene.state.planetOriginY - ((distance * sine(scene.state.lightAngle)) >> 15) + draw() % 5 - 2;
    plan.y = std::clamp(y, scene.state.yMin, scene.state.yMax);
    if (plan.ring)
        plan.draws += 142;
    // The ring's draws are skipped here, past the counting lambda because they were added above,
    // so that the grain and texture draws are read from the right place.
    for (int32_t i = plan.ring ? 142 : 0; i > 0; --i)
        scene.nextRandom();
    draw(); // grain
    plan.textured = (draw() & 1) != 0;
    if (plan.textured) {
        const int32_t e = textureCells(plan.radius);
        // Counted but not taken, because nothing is read after them. Two cells, for example, would
        // cost 256 * 4 + 12 * 9 = 1132 draws.
        plan.draws += 256 * e * e + 12 * (e + 1) * (e + 1);
    }
    scene.random.state = saved;
    return plan;
}

TEST_F(BigPlanetTest, GiantSceneMakesNoDrawAndPaintsNothing)
{
    scene.state.giantPlanet = 1;
    const uint32_t state = scene.random.state;
    const int32_t cursor = scene.noise.poolCursor;
    drawBigPlanet(scene);
    EXPECT_EQ(scene.random.state, state);
    EXPECT_EQ(scene.noise.poolCursor, cursor);
    EXPECT_TRUE(imageIsBlack());
}

TEST_F(BigPlanetTest, RingPassDrawsButNeverPaints)
{
    struct RingCase {
        int32_t radius;
        int32_t draws;
    };
    // Radii 4 and 5 sit on either side of the limit below which the pass makes no draw at all.
    for (const RingCase c : {RingCase{-1, 0}, RingCase{4, 0}, RingCase{5, 142}, RingCase{158, 142}}) {
        const uint32_t expected = stateAfter(scene, c.draws);
        ringPass(scene, 320, 150, c.radius);
        EXPECT_EQ(scene.random.state, expected) << c.radius;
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
        scene.state.planetOriginX = c.originX;
        scene.state.planetOriginY = c.originY;
        scene.state.lightAngle = c.lightAngle;
        const uint32_t saved = scene.random.state;
        // Reads the jitter, -2 to 2 rows, that placeBody is about to draw, then rewinds so that it
        // gets the same one. The draw is expected even where the clamp hides its effect.
        const int32_t jitter = scene.nextRandom() % 5 - 2;
        const uint32_t after = scene.random.state;
        scene.random.state = saved;
        const BodyCentre centre = placeBody(scene, c.distance, c.radius);
        EXPECT_EQ(scene.random.state, after);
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
            scene.state.hasSun = hasSun;
            scene.seedRandom(seed);
            const PlanetPlan plan = planAhead(scene);
            // Two scenes of each combination are enough. A ring without a sun needs two draws to
            // agree, which is why so many seeds are offered.
            if (plan.banded || covered[hasSun][plan.ring][plan.textured] >= 2)
                continue;
            ++covered[hasSun][plan.ring][plan.textured];
            ++tried;
            fillTestImage(scene, 0);
            const uint32_t expected = stateAfter(scene, plan.draws);
            const int32_t cursor = scene.noise.poolCursor;
            drawBigPlanet(scene);
            EXPECT_EQ(scene.random.state, expected) << "seed " << seed << " sun " << hasSun;
            EXPECT_GT(scene.noise.poolCursor, cursor);
            // Radius and place: painted just inside the rim on the lit side, nothing beyond it.
            ASSERT_GE(plan.radius, 31);
            ASSERT_LE(plan.radius, 158);
            // Discs reaching row 300 or the right edge are passed over, as the two probes below
            // need a visible rim and a column inside the image.
            if (plan.y < 300 && plan.x + plan.radius + 1 < 640) {
                EXPECT_NE(scene.image.at(plan.x + plan.radius - 3, plan.y)[0], 0) << "seed " << seed;
                EXPECT_EQ(scene.image.at(plan.x + plan.radius + 1, plan.y)[0], 0) << "seed " << seed;
            }
        }
    }
    // Six combinations can occur, four without a sun and two with one, because a sun excludes the
    // ring.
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
    scene.state.horizonY = 160;
    scene.state.bands[2].lastRow = 160;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        fillTestImage(scene, 0);
        scene.seedRandom(seed);
        drawBigPlanet(scene);
        // Guards the row check below from passing merely because nothing was painted.
        EXPECT_FALSE(imageIsBlack());
        for (int y = 160; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(scene.image.getPixel(x, y), 0u) << x << "," << y << " seed " << seed;
    }
}

} // namespace
