#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "sky/galaxy.h"
#include "tests/failing_allocator.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// A sprite is a square of side 2 * radius - 1 with three bytes per pixel: radius 17 gives 33 * 33
// * 3 = 3267. FailAllocations is given this number, so it has to match the sprite's real
// allocation exactly.
size_t spriteBytes(int radius) { return size_t(2 * radius - 1) * (2 * radius - 1) * 3; }

// The draws of one star colour: three channels, redrawn while they sum to 350 or more.
void replayStarColour(ReplayGenerator& r)
{
    // A channel lies in 50 to 140, so a sum runs from 150 to 420 and the loop may repeat. The
    // number of draws thus depends on their values, which is why they are replayed here instead of
    // skipped.
    int sum;
    do {
        sum = 0;
        for (int c = 0; c < 3; ++c)
            sum += r.next() % 91 + 50;
    } while (sum >= 350);
}

struct GalaxyCount {
    uint32_t state;   // the generator after the layer
    int32_t samples;  // night burst samples, each moving the pool cursor by 4
    bool arms;
};

// Walks the galaxy's draws; sprites of radius failRadius are taken as not made.
GalaxyCount countGalaxy(const Scene& scene, uint32_t start, int failRadius = 0)
{
    // The walk works on its own generator and leaves the scene untouched, so it can run before
    // drawGalaxy on the same scene.
    ReplayGenerator r{start};
    r.skip(2); // centre
    replayStarColour(r); // tint
    // A height of 480 gives a core radius of 17, and the outer radius is 20 to 39 percent of the
    // height, 96 to 187. Those bounds give 460 to 1748 cloud placements.
    const int core = scene.height / 30 + 1;
    const int outer = ((r.next() % 20 + 20) * scene.height) / 100;
    const int cloud = outer * outer / 20;
    // failRadius plays no part here: a cloud sprite that could not be made still uses up its
    // draws.
    for (int i = 0; i < cloud; ++i)
        r.skip(i % 8 == 0 ? 6 : 2); // jitter and size every 8, then distance and angle

    const bool arms = (r.next() & 3) != 0;
    if (arms) {
        r.skip(1);
        // s takes the 107 values 0, 15, ... 1590. With core 17 and outer 150, u grows from 17 / 15
        // + 1 = 2 to 149 / 15 + 1 = 10, and the larger sprite has radius 3 * u.
        for (int s = 0; s < 1600; s += 15) {
            const int u = (core + ((outer - core) * s) / 1600) / 15 + 1;
            // The six colour draws come before the sprites are placed, so they happen even when a
            // sprite is missing. A failRadius of 6 matches 3 * u while u is 2, and later u itself
            // once it reaches 6; the default 0 matches neither.
            r.skip(6);
            for (int k = 0; k < 3; ++k)
                r.skip((3 * u != failRadius ? 3 * 2 : 0) + (u != failRadius ? 8 * 2 : 0));
        }
    }
    // The star's kind is drawn after its colour, and GalaxyStars relies on that being the last
    // draw.
    for (int n = 0; n < outer * outer / 100; ++n) {
        r.skip(2);
        replayStarColour(r);
        r.skip(1);
    }
    if (core != failRadius)
        r.skip(30);
    int samples = 0;
    if (!scene.state.isDay) {
        // A divisor above 1 needs a core above 16, so core / q is never zero and the loop below
        // ends. With core 17 and q = 4 the ends are 4, 8, 12 and 16, giving (5 + 9 + 13 + 17) *
        // 103 = 4532 samples.
        const int q = 1 + (core > 16 ? (scene.state.sunX & 3) : 0);
        int perBurst = 0;
        for (int end = core / q; end <= core; end += core / q)
            perBurst += (end + 1) * 103;
        const int n = (r.next() & 3) + 2;
        for (int k = 0; k < n; ++k) {
            r.skip(2);
            r.skip(perBurst);
        }
        // One more burst follows the 2 to 5 placed ones without position draws of its own, hence n
        // + 1 in the sample count.
        r.skip(perBurst);
        samples = (n + 1) * perBurst;
    }
    return {r.state, samples, arms};
}

using Galaxy = SceneTest;

TEST_F(Galaxy, DrawCountsAndPoolMovesOfRealPictures)
{
    std::set<std::pair<int, bool>> seen; // (isDay, arms)
    for (int number = 0; number < 40; ++number) {
        prepareRealScene(scene, number);
        const uint32_t start = scene.random.state;
        const int32_t cursor = scene.noise.poolCursor;
        const GalaxyCount expected = countGalaxy(scene, start);
        drawGalaxy(scene);
        ASSERT_EQ(scene.random.state, expected.state) << "picture " << number;
        // By day the expected sample count is 0, so this also proves that a day galaxy leaves the
        // cursor where it was.
        ASSERT_EQ(scene.noise.poolCursor, cursor + 4 * expected.samples) << "picture " << number;
        seen.insert({scene.state.isDay, expected.arms});
    }
    EXPECT_EQ(seen.size(), 4u) << "day and night, with and without arms";
}

TEST_F(Galaxy, ShortMemorySkipsThePlacementsOfTheMissingSprite)
{
    // A day and a night galaxy, both with arms.
    std::vector<int> numbers;
    // The night picture is found first: wanted starts at 0 and turns to 1 after a match, so the
    // second entry must be a day picture.
    for (int number = 0, wanted = 0; number < 40 && numbers.size() < 2; ++number) {
        prepareRealScene(scene, number);
        if (scene.state.isDay == wanted && countGalaxy(scene, scene.random.state).arms) {
            numbers.push_back(number);
            wanted = 1;
        }
    }
    ASSERT_EQ(numbers.size(), 2u);
    // 17: the core, its haze and some cloud sprites; 2 and 6: the arms' first sprites.
    for (int failRadius : {17, 2, 6}) {
        for (int number : numbers) {
            prepareRealScene(scene, number);
            const uint32_t start = scene.random.state;
            const GalaxyCount expected = countGalaxy(scene, start, failRadius);
            // Makes sure the missing sprite changes the draw count at all; otherwise the state
            // check below would pass without proving anything.
            ASSERT_NE(expected.state, countGalaxy(scene, start).state);
            scene.skippedSteps = 0;
            {
                // The inner block limits the failure to drawGalaxy, so it is over before the
                // checks run.
                FailAllocations fail(spriteBytes(failRadius));
                drawGalaxy(scene);
            }
            EXPECT_GT(scene.skippedSteps, 0) << failRadius << " in " << number;
            EXPECT_EQ(scene.random.state, expected.state) << failRadius << " in " << number;
        }
    }
}

TEST_F(Galaxy, OnlyAddsLight)
{
    for (int number : {2, 3, 4, 8}) {
        prepareRealScene(scene, number);
        // The mask keeps each channel at 127 or less, which leaves room to brighten, and the
        // varied pattern makes overwriting with a darker value show up.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                scene.image.putPixel(x, y, uint32_t(x * 7 + y * 3) * 0x010101u & 0x7F7F7Fu);
        const std::vector<uint8_t> before(scene.image.pixels(),
                                          scene.image.pixels() + size_t(scene.image.stride) * scene.image.height);
        drawGalaxy(scene);
        int brighter = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_GE(scene.image.pixels()[i], before[i]) << "picture " << number << " byte " << i;
            // This counts bytes, not pixels, so a pixel brightened in three channels adds 3.
            brighter += scene.image.pixels()[i] > before[i];
        }
        EXPECT_GT(brighter, 10000) << "picture " << number;
    }
}

TEST_F(Galaxy, SpiralArmsMakeAFixedNumberOfDraws)
{
    prepareRealScene(scene, 3);
    // The radii decide the sprite sizes but not the number of steps, so the total stays 1 + 107 *
    // 72 = 7705 while no sprite fails.
    GalaxyShape shape;
    shape.centreX = 300;
    shape.centreY = 200;
    shape.coreRadius = 17;
    shape.outerRadius = 150;
    shape.red = 120, shape.green = 60, shape.blue = 90;
    const uint32_t start = scene.random.state;
    drawSpiralArms(scene, shape);
    // One start angle, then per step 6 colour draws and 3 arms of 3 + 8 jittered pairs.
    EXPECT_EQ(scene.random.state, stateAfter(start, 1 + 107 * (6 + 3 * (3 + 8) * 2)));
}

using StarColour = SceneTest;

TEST_F(StarColour, SumOf350IsRedrawnAndDaysHalve)
{
    // Seed 501174 draws 140, 140, 70 and then 89, 115, 124; seed 863361 draws 140, 140, 69.
    const struct {
        uint32_t seed;
        int isDay, draws, red, green, blue;
    } cases[] = {
        {501174, 0, 6, 89, 115, 124},
        {863361, 0, 3, 140, 140, 69},
        {863361, 1, 3, 70, 70, 34},
    };
    for (const auto& c : cases) {
        scene.state.isDay = c.isDay;
        scene.seedRandom(c.seed);
        // Starting from -1, a channel that is never written cannot pass for a drawn one.
        int32_t red = -1, green = -1, blue = -1;
        drawStarColour(scene, red, green, blue);
        EXPECT_EQ(scene.random.state, stateAfter(c.seed, c.draws)) << c.seed;
        EXPECT_EQ(red, c.red) << c.seed;
        EXPECT_EQ(green, c.green) << c.seed;
        EXPECT_EQ(blue, c.blue) << c.seed;
    }
}

TEST(ScaledChannel, RoundsTheScaledValue)
{
    // Products near a half, such as 40 x 0.0375 = 1.5 and 25 x 0.1 = 2.5, must give 2 and 3, where
    // truncation would give 1 and 2.
    const struct {
        double value;
        float share;
        int expected;
    } cases[] = {
        {40, 0.0375f, 2}, {120, 0.0375f, 5}, {39, 0.0375f, 1}, {25, 0.04f, 1}, {140, 0.04f, 6},
        {25, 0.1f, 3},    {34, 0.1f, 3},     {140, 1.0f / 3.0f, 47}, {70, 1.0f / 3.0f, 23},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaledChannel(c.value, c.share), c.expected) << c.value << " x " << c.share;
}

using JitterColour = SceneTest;

TEST_F(JitterColour, ThreeDrawsRedFirstThenCap)
{
    for (uint32_t seed : {1u, 2u, 99u, 4242u}) {
        ReplayGenerator r{seed};
        // The initialisers run from left to right, so the draws go to red, green and blue in that
        // order. Each factor is a percentage from 70 to 129.
        const int fr = r.next() % 60 + 70, fg = r.next() % 60 + 70, fb = r.next() % 60 + 70;
        scene.seedRandom(seed);
        int32_t red = 255, green = 100, blue = 3;
        jitterColour(scene, red, green, blue);
        EXPECT_EQ(scene.random.state, r.state);
        EXPECT_EQ(red, fr > 100 ? 255 : (fr * 255) / 100) << seed;
        EXPECT_EQ(green, fg) << seed;
        // The division truncates: a factor of 70 turns 3 into 210 / 100 = 2, and one of 129 gives
        // 387 / 100 = 3.
        EXPECT_EQ(blue, (fb * 3) / 100) << seed;
    }
}

using GalaxyStars = SceneTest;

TEST_F(GalaxyStars, KindsPickDotCrossOrDoubleCross)
{
    scene.state.isDay = 0;
    GalaxyShape shape;
    shape.centreX = 320;
    shape.centreY = 240;
    shape.outerRadius = 10; // one star, within 11 pixels of the centre
    shape.red = shape.green = shape.blue = 100;
    std::set<int> kinds;
    for (uint32_t seed = 0; seed < 3000; ++seed) {
        // The cleared 42 x 42 window covers the star's reach plus the arms of a cross, so nothing
        // from an earlier seed is left in the scan.
        for (int y = 220; y < 262; ++y)
            std::memset(scene.image.at(300, y), 0, 42 * 3);
        scene.seedRandom(seed);
        scatterGalaxyStars(scene, shape);
        const int kind = ((scene.random.state >> 16) & 0x7FFF) % 100; // the star's last draw
        kinds.insert(kind);

        std::vector<std::pair<int, int>> lit; // (x, y) in reading order
        for (int y = 220; y < 262; ++y)
            for (int x = 300; x < 342; ++x)
                if (scene.image.getPixel(x, y) != 0)
                    lit.push_back({x, y});
        ASSERT_FALSE(lit.empty()) << seed;
        // For a single dot this y is one row too low, but the dot branch does not use it.
        const int x = lit[0].first, y = lit[0].second + 1; // the topmost lit pixel is above the centre
        auto at = [&](int px, int py) { return scene.image.at(px, py)[2]; };
        if (kind < 40) {
            ASSERT_EQ(lit.size(), 1u) << seed;
        } else if (kind < 80) {
            const std::vector<std::pair<int, int>> cross = {{x, y - 1}, {x - 1, y}, {x, y}, {x + 1, y}, {x, y + 1}};
            ASSERT_EQ(lit, cross) << seed;
            const int half = at(x, y) / 2;
            for (auto [px, py] : {cross[0], cross[1], cross[3], cross[4]})
                ASSERT_EQ(at(px, py), half) << seed;
        } else {
            const std::vector<std::pair<int, int>> twin = {{x, y - 1},     {x + 1, y - 1}, {x - 1, y}, {x, y},
                                                           {x + 1, y},     {x + 2, y},     {x, y + 1}, {x + 1, y + 1}};
            ASSERT_EQ(lit, twin) << seed;
            // The two centres overlap with each other's side arm. A half of 51 gives 51 above and
            // below, 25 at the outer ends and 153 / 2 = 76 in both centres.
            const int half = at(x, y - 1);
            EXPECT_EQ(at(x + 1, y - 1), half);
            EXPECT_EQ(at(x, y + 1), half);
            EXPECT_EQ(at(x + 1, y + 1), half);
            EXPECT_EQ(at(x - 1, y), half / 2);
            EXPECT_EQ(at(x + 2, y), half / 2);
            EXPECT_EQ(at(x, y), (3 * half) / 2);
            EXPECT_EQ(at(x + 1, y), (3 * half) / 2);
        }
    }
    // Each remainder from 0 to 99 must have turned up, so the limits at 40 and 80 are tested from
    // both sides.
    EXPECT_EQ(kinds.size(), 100u);
}

} // namespace
