#include <gtest/gtest.h>

#include <algorithm>

#include "engine/random.h"
#include "engine/scene.h"
#include "planets/moons.h"
#include "planets/surface_texture.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint8_t moonGrey = 100;

// A night scene without a sun, so that the discs' shading draws nothing.
class MoonsTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 400, 0));
        scene.state.planetRadiusLimit = 159;
        scene.state.noiseLevel = 2;
        scene.state.sunRadius = 10;
        scene.state.planetOriginX = 600;
        scene.state.planetOriginY = 240;
        seedAndFillPool(scene, 2024);
        // Entry i holds i in its blue byte; the texture colour (entry 3) is black.
        setPaletteRange(scene, 0, 255, [](int32_t i) { return uint32_t(i); });
        setPaletteColour(scene, 3, 0);
    }
    void fillGrey() { fillTestImage(scene, moonGrey * 0x010101u); }
};

// Draws of one brightenEllipse call: the form, and the factor for the filled one.
int32_t ellipseDraws(Scene& scene) { return (scene.nextRandom() & 1) ? (scene.nextRandom(), 2) : 1; }

int32_t textureDraws(int32_t radius)
{
    const int32_t e = textureCells(radius);
    return 256 * e * e + 12 * (e + 1) * (e + 1);
}

TEST_F(MoonsTest, CraterSkipsAfterItsFourDrawsOrMakesItsEllipses)
{
    struct CraterCase {
        int32_t distance, size, radius, rim;
        int32_t ellipses; // 0: skipped before any draw
    };
    const CraterCase cases[] = {
        {9, 3, 10, 0, 0},  // at the limb: inner (1 x 3) / 5 is 0
        {0, 1, 10, 1, 0},  // half axes of 1
        {5, 2, 20, 0, 0},  // inner 2 x 15 / 19 = 1
        {0, 5, 10, 0, 2},
        {0, 5, 10, 1, 3},  // a rim first
        {8, 6, 20, 0, 2},  // foreshortened but wide enough
    };
    for (const auto& c : cases) {
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            scene.seedRandom(seed);
            int32_t draws = 0;
            if (c.ellipses > 0) {
                const uint32_t saved = scene.random.state;
                scene.nextRandom(); // strength
                draws = 1;
                for (int32_t i = 0; i < c.ellipses; ++i)
                    draws += ellipseDraws(scene);
                scene.random.state = saved;
            }
            const uint32_t expected = stateAfter(scene, draws);
            drawMoonCrater(scene, c.distance, 100, c.size, c.radius, 320, 200, c.rim, 3);
            EXPECT_EQ(scene.random.state, expected) << c.distance << " " << c.size << " " << c.radius;
        }
    }
}

TEST_F(MoonsTest, GrainOneCratersMayLeaveThePixelsAlone)
{
    // With grain 1 the strength is 0 or 1: a 0 on two filled forms changes nothing.
    int unchanged = 0, changed = 0;
    for (uint32_t seed = 1; seed < 200; ++seed) {
        scene.seedRandom(seed);
        const uint32_t saved = scene.random.state;
        const bool zero = (scene.nextRandom() & 1) == 0;
        const bool filledFirst = (scene.nextRandom() & 1) == 1;
        scene.nextRandom(); // the first filled form's factor (only read when it is filled)
        const bool filledSecond = (scene.nextRandom() & 1) == 1;
        scene.random.state = saved;
        fillGrey();
        drawMoonCrater(scene, 0, 100, 6, 20, 320, 200, 0, 1);
        bool same = true;
        for (int y = 190; y <= 210 && same; ++y)
            for (int x = 310; x <= 330; ++x)
                same = same && scene.image.at(x, y)[0] == moonGrey;
        if (zero && filledFirst && filledSecond) {
            EXPECT_TRUE(same) << seed;
            ++unchanged;
        } else {
            EXPECT_FALSE(same) << seed;
            ++changed;
        }
    }
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(changed, 0);
}

TEST_F(MoonsTest, SmallDiscsSkipTheirCratersByTheRules)
{
    // Radius 4: no craters, no draw.
    const uint32_t state = scene.random.state;
    drawMoonCraters(scene, 320, 200, 4, 2);
    EXPECT_EQ(scene.random.state, state);

    // Radius 5: sizes are held to 2, so a crater off the centre is foreshortened to a
    // half axis of 1 (four draws) and one with a chord of 1 or less stops after two.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        scene.seedRandom(seed);
        const uint32_t saved = scene.random.state;
        int32_t draws = 1;
        const int32_t count = (3 * (scene.nextRandom() % 2 + 5)) / 4;
        for (int32_t i = 0; i < count; ++i) {
            scene.nextRandom();
            const int32_t s = scene.nextRandom() % 25;
            draws += 2;
            if (s >= 22)
                continue; // chord of 1
            scene.nextRandom();
            scene.nextRandom();
            draws += 2;
            if (s == 0) {
                // At the centre: a size of 2 is above radius / 4, so a rim comes first.
                scene.nextRandom();
                draws += 1 + ellipseDraws(scene) + ellipseDraws(scene) + ellipseDraws(scene);
            }
        }
        scene.random.state = saved;
        const uint32_t expected = stateAfter(scene, draws);
        drawMoonCraters(scene, 320, 200, 5, 2);
        EXPECT_EQ(scene.random.state, expected) << seed;
    }
}

TEST_F(MoonsTest, CratersStayOnTheDisc)
{
    fillGrey();
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        scene.seedRandom(seed);
        drawMoonCraters(scene, 320, 200, 60, 5);
    }
    int marked = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (scene.image.at(x, y)[0] != moonGrey) {
                ++marked;
                // The filled forms are not clipped, but a crater's size is held within the
                // half-chord and its half axes within the gap to the limb.
                ASSERT_LE((x - 320) * (x - 320) + (y - 200) * (y - 200), 63 * 63) << x << "," << y;
            }
    EXPECT_GT(marked, 500);
}

// The first body's draws, read from a copy of the generator.
struct BodyPlan {
    int32_t radius = 0, x = 0, y = 0;
    bool textured = false;
    int32_t draws = 0; // up to and including the texture
};

BodyPlan planBody(Scene& scene, int32_t n, bool giant)
{
    BodyPlan b;
    auto draw = [&] {
        ++b.draws;
        return scene.nextRandom();
    };
    int32_t distance;
    if (giant) {
        const int32_t big = (7 * scene.state.planetRadiusLimit) / 8;
        b.radius = big - (draw() % (big - 4)) / 2;
        distance = b.radius + (3 * (draw() % (scene.state.planetOriginX - b.radius))) / 4;
    } else {
        b.radius = (draw() % 16) / n + 2 * scene.state.hasSun + 4;
        distance = b.radius + draw() % (scene.state.planetOriginX - b.radius);
    }
    draw(); // grain
    b.x = std::clamp(scene.state.planetOriginX - distance, scene.state.xMin, scene.state.xMax);
    b.y = std::clamp(scene.state.planetOriginY + draw() % 5 - 2, scene.state.yMin, scene.state.yMax);
    b.y += draw() % (scene.state.yMax / 2) - scene.state.yMax / 4;
    b.textured = (draw() & 1) != 0;
    if (b.textured) {
        b.draws += textureDraws(b.radius);
        for (int32_t i = textureDraws(b.radius); i > 0; --i)
            scene.nextRandom();
    }
    return b;
}

TEST_F(MoonsTest, GiantBodyIsOneLargeDiscWithoutACountDraw)
{
    scene.state.giantPlanet = 1;
    int32_t smallest = 1000, largest = 0, checked = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        scene.seedRandom(seed);
        const uint32_t saved = scene.random.state;
        const BodyPlan b = planBody(scene, 1, true);
        scene.random.state = saved;
        smallest = std::min(smallest, b.radius);
        largest = std::max(largest, b.radius);
        if (b.textured)
            continue; // a black texture could hide the disc's edge
        fillTestImage(scene, 0);
        drawMoons(scene);
        ++checked;
        // The disc of the planned radius at the planned place, lit from band 3.
        const uint8_t inside = scene.image.at(b.x + b.radius - 3, b.y)[0];
        EXPECT_GE(inside, 90) << seed;
        EXPECT_LE(inside, 140) << seed; // craters brighten by a few percent
        EXPECT_EQ(scene.image.at(b.x + b.radius + 1, b.y)[0], 0) << seed;
        EXPECT_NE(scene.image.at(b.x, b.y)[0], 0) << seed;
    }
    EXPECT_GE(smallest, 72);
    EXPECT_LE(largest, 139);
    EXPECT_GT(checked, 10);
}

TEST_F(MoonsTest, MoonsOfRadiusFourHaveNoCraters)
{
    // Scenes whose every moon has radius 4: the layer's draws are the count, each
    // body's six, and its texture's.
    int found = 0;
    for (uint32_t seed = 1; seed < 3000 && found < 6; ++seed) {
        scene.seedRandom(seed);
        const uint32_t saved = scene.random.state;
        const int32_t n = scene.nextRandom() % 5 + 1;
        int32_t draws = 1;
        bool allFour = true;
        for (int32_t i = 0; i < n && allFour; ++i) {
            const BodyPlan b = planBody(scene, n, false);
            allFour = b.radius == 4;
            draws += b.draws;
        }
        scene.random.state = saved;
        if (!allFour)
            continue;
        ++found;
        const uint32_t expected = stateAfter(scene, draws);
        drawMoons(scene);
        EXPECT_EQ(scene.random.state, expected) << seed << " with " << n << " moons";
    }
    EXPECT_EQ(found, 6);
}

} // namespace
