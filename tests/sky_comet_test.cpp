#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "sky/comet.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// A day sky of flat grey down to the bottom of the image, the sun at the right and
// the horizon at row 300.
class CometTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 300, 0x646464));
        scene.state.isDay = 1;
        scene.state.sunX = 600;
        seedAndFillPool(scene, 4321, 11);
        before = imageBytes(scene);
    }

    bool changed(int32_t x, int32_t y) const { return pixelChanged(scene, before, x, y); }
    bool imageUnchanged() const { return imageBytes(scene) == before; }

    // How many draws lead from one state to another (-1 beyond the limit).
    int64_t drawsBetween(uint32_t from, uint32_t to, int64_t limit = 5000000)
    {
        const uint32_t saved = scene.random.state;
        scene.random.state = from;
        int64_t n = 0;
        while (scene.random.state != to && n < limit) {
            scene.nextRandom();
            ++n;
        }
        const bool found = scene.random.state == to;
        scene.random.state = saved;
        return found ? n : -1;
    }
    // A generator seed from `from` on whose first draw has the given lowest bit.
    static uint32_t seedWithFirstBit(uint32_t from, int32_t bit)
    {
        return firstSeedFrom(from, [bit](int32_t draw) { return (draw & 1) == bit; });
    }
    // Samples of one burst: 103 per radius of every pass.
    static int64_t burstSamples(int32_t firstRadius, int32_t maxRadius, int32_t sunX)
    {
        const int32_t q = 1 + (maxRadius > 16 ? (sunX & 3) : 0);
        const int32_t step = maxRadius / q;
        int64_t n = 0;
        for (int32_t end = step; end <= maxRadius; end += step)
            n += 103 * int64_t(end - firstRadius + 1);
        return n;
    }

    std::vector<uint8_t> before;
};

TEST_F(CometTest, NightSkyMakesNoDrawAndPaintsNothing)
{
    scene.state.isDay = 0;
    const uint32_t state = scene.random.state;
    drawComet(scene);
    EXPECT_EQ(scene.random.state, state);
    EXPECT_EQ(scene.noise.poolCursor, 11);
    EXPECT_TRUE(imageUnchanged());
}

TEST_F(CometTest, EvenFirstDrawCostsExactlyThatDraw)
{
    for (uint32_t from : {1u, 100u, 5000u}) {
        scene.seedRandom(seedWithFirstBit(from, 0));
        const uint32_t state = scene.random.state;
        drawComet(scene);
        EXPECT_EQ(drawsBetween(state, scene.random.state, 10), 1);
        EXPECT_EQ(scene.noise.poolCursor, 11);
        EXPECT_TRUE(imageUnchanged());
    }
}

// Every sample costs one draw and four cursor steps; besides them the comet makes its
// set-up draws and, per tail ray, a jitter draw and the draw of the failing test. So
// the draws exceed a quarter of the cursor's advance by 8 plus twice the rays.
TEST_F(CometTest, OddFirstDrawPaintsOneCometWhoseDrawsMatchItsRaysAndSamples)
{
    for (uint32_t from : {1u, 300u, 7000u, 20000u}) {
        SetUp();
        scene.seedRandom(seedWithFirstBit(from, 1));
        const uint32_t state = scene.random.state;
        const std::vector<int32_t> head = drawsFrom(state, 6);
        const int32_t maxRadius = (head[5] & 7) + 15;
        const int64_t burst = burstSamples(0, maxRadius, scene.state.sunX);
        const std::vector<int32_t> fan = drawsFrom(state, 6 + burst + 2);
        const int32_t spread = 2048 / (fan[6 + burst] % 40 + 32);
        const int32_t layers = fan[6 + burst + 1] % 3 + 3;
        const int32_t widen = spread / layers;
        int64_t rays = 0;
        int32_t passes = 0;
        for (int32_t s = 0; s <= spread; s += widen, ++passes)
            rays += (2 * s) / 5 + 1;
        EXPECT_LE(passes, 6);

        drawComet(scene);

        const int64_t draws = drawsBetween(state, scene.random.state);
        ASSERT_GT(draws, 0);
        const int64_t advance = scene.noise.poolCursor - 11;
        ASSERT_EQ(advance % 4, 0);
        EXPECT_GE(advance / 4, burst);
        EXPECT_EQ(draws - advance / 4, 8 + 2 * rays) << "seed from " << from;

        // The comet only brightens, and only the sky above the horizon row.
        int32_t lit = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                if (!changed(x, y))
                    continue;
                ++lit;
                ASSERT_LT(y, 300);
                ASSERT_GT(scene.image.at(x, y)[0], 100);
            }
        EXPECT_GT(lit, 100);
    }
}

TEST_F(CometTest, BurstPassesFollowTheSunsLowBits)
{
    struct Case {
        int32_t maxRadius, sunX, reach;
    };
    // With maxRadius 22 and low bits 3 the passes end at 5, 10, 15 and 20.
    for (const Case c : {Case{22, 603, 20}, Case{22, 600, 22}, Case{17, 602, 15}, Case{16, 603, 16}}) {
        SetUp();
        scene.state.sunX = c.sunX;
        const uint32_t state = scene.random.state;
        const int64_t samples = burstSamples(0, c.maxRadius, c.sunX);

        glowBurst(scene, 320, 150, 0, c.maxRadius, 300);

        EXPECT_EQ(drawsBetween(state, scene.random.state), samples);
        EXPECT_EQ(scene.noise.poolCursor - 11, 4 * samples);
        int32_t farthest = 0;
        for (int32_t y = 100; y < 200; ++y)
            for (int32_t x = 270; x < 370; ++x)
                if (changed(x, y)) {
                    const int32_t d = int32_t(std::lround(std::hypot(x - 320, y - 150)));
                    farthest = std::max(farthest, d);
                }
        EXPECT_EQ(farthest, c.reach) << c.maxRadius << " " << c.sunX;
    }
    EXPECT_EQ(burstSamples(0, 22, 603), 103 * (6 + 11 + 16 + 21));
}

TEST_F(CometTest, BurstRoundsItsOffsetsTowardZero)
{
    // At radius 1 an offset is a whole pixel only straight along an axis, so the
    // diagonal neighbours stay dark and the centre takes nearly every sample.
    glowBurst(scene, 320, 150, 1, 1, 300);
    EXPECT_FALSE(changed(319, 149));
    EXPECT_FALSE(changed(321, 149));
    EXPECT_FALSE(changed(319, 151));
    EXPECT_FALSE(changed(321, 151));
    EXPECT_EQ(scene.image.at(320, 150)[0], 255);
}

TEST_F(CometTest, BurstSamplesOutsideTheSkyStillCostTheirDraws)
{
    struct Case {
        int32_t cx, cy;
    };
    for (const Case c : {Case{-100, 100}, Case{800, 100}, Case{320, 340}, Case{320, -40}}) {
        SetUp();
        const uint32_t state = scene.random.state;
        glowBurst(scene, c.cx, c.cy, 0, 16, 300);
        EXPECT_EQ(drawsBetween(state, scene.random.state), 103 * 17);
        EXPECT_EQ(scene.noise.poolCursor - 11, 4 * 103 * 17);
        EXPECT_TRUE(imageUnchanged()) << c.cx << "," << c.cy;
    }
    // Near the horizon only the rows above it change.
    SetUp();
    glowBurst(scene, 320, 295, 0, 16, 300);
    for (int32_t x = 300; x < 340; ++x)
        for (int32_t y = 300; y < 320; ++y)
            ASSERT_FALSE(changed(x, y));
    EXPECT_TRUE(changed(320, 299));
}

TEST_F(CometTest, BurstWithoutAnyRadiusDoesNothing)
{
    const uint32_t state = scene.random.state;
    glowBurst(scene, 320, 150, 0, 0, 300);
    glowBurst(scene, 320, 150, 0, -5, 300);
    EXPECT_EQ(scene.random.state, state);
    EXPECT_TRUE(imageUnchanged());
}

} // namespace
