/*
 * Checks a lake's reflection: how the wave grows by row, which sky row each water pixel shows, the
 * night colour floor, the downward smoothing and the random numbers the whole pass uses up. The
 * fixture paints every row in a colour that encodes its number, so a water pixel tells which row
 * it was read from. Filling the noise pool with one value makes the jitter the same everywhere.
 * Tests that paint the water more than once call SetUp again in between, since the reflection is
 * written into the same image and moves the noise cursor on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/water.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// Every sky row a colour of its own: green carries the row's high bits, red its low ones.
uint32_t rowColour(int32_t y) { return (uint32_t(y & 0xFF) << 16) | (uint32_t(y >> 8) << 8) | 0x40u; }

// Inverse of rowColour: row 300 is stored as green 1 and red 44, and comes back as 1 * 256 + 44.
// The constant blue is ignored.
int32_t rowOf(uint32_t rgb) { return int32_t(((rgb >> 8) & 0xFF) << 8 | ((rgb >> 16) & 0xFF)); }

struct Water : SceneTest {
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestImage(scene));
        scene.state.horizonY = 240;
        scene.state.isDay = 1;
        for (int32_t y = 0; y < scene.height; ++y)
            for (int32_t x = 0; x < scene.width; ++x)
                scene.image.putPixel(x, y, rowColour(y));
        // The jitter works out as 3 minus the pool value: the tests below get +3 from 0 and -4
        // from 7.
        fillPoolWith(scene, 3); // no jitter
        // FourDrawsThenOneReadPerWaterPixel replays the generator from this same seed, so the two
        // must change together.
        scene.seedRandom(99);
    }
};

} // namespace

TEST(WaveAmplitude, GrowsStepwiseTowardTheBottom)
{
    struct Case {
        int32_t row, amplitude;
    };
    // 240 water rows, g = 4.
    const Case cases[] = {{0, 0}, {58, 0}, {59, 1}, {118, 1}, {119, 2}, {178, 2}, {179, 3}, {238, 3}, {239, 4}};
    // The cases fit (row + 1) * g / rows rounded down: row 58 gives 236 / 240 = 0, row 59 gives
    // 240 / 240 = 1.
    for (const Case& c : cases)
        EXPECT_EQ(waveAmplitude(4, c.row, 240), c.amplitude) << c.row;
}

TEST_F(Water, MirrorFollowsTheWave)
{
    const WaveShape wave{6000, 4, 1234};
    mirrorWater(scene, wave, WaterFloor{});
    int32_t movedRows = 0;
    for (int32_t i = 0; i < 240; ++i) {
        const int32_t mirror = 240 - i - 1;
        const int32_t shown = rowOf(scene.image.getPixel(100, 240 + i));
        if (i <= 58) {
            EXPECT_EQ(shown, mirror) << i; // flat near the horizon
        } else if (mirror - 4 > 0) {
            // The last five rows are left out: there a wave of up to 4 rows could reach the
            // picture's top row, where the source is clamped.
            EXPECT_LE(std::abs(shown - mirror), waveAmplitude(4, i, 240)) << i;
            movedRows += shown != mirror;
        }
        // No jitter: the whole row shows one source row.
        EXPECT_EQ(rowOf(scene.image.getPixel(0, 240 + i)), shown) << i;
        EXPECT_EQ(rowOf(scene.image.getPixel(639, 240 + i)), shown) << i;
    }
    // A perfectly flat mirror would pass the bound above; this demands that the wave really moves
    // rows.
    EXPECT_GT(movedRows, 60);
    EXPECT_EQ(scene.noise.poolCursor, 240 * 640);
}

TEST_F(Water, SourceRowsStayAboveTheHorizonAndInThePicture)
{
    const WaveShape wave{6000, 4, 0};
    // Jitter +3 near the horizon would reach the water itself: row 239 instead.
    scene.noise.pool.fill(0);
    mirrorWater(scene, wave, WaterFloor{});
    for (int32_t i = 0; i <= 3; ++i)
        EXPECT_EQ(rowOf(scene.image.getPixel(5, 240 + i)), 239) << i;
    // Row 244 mirrors row 235, and 235 + 3 = 238 is the first source that needs no clamping.
    EXPECT_EQ(rowOf(scene.image.getPixel(5, 244)), 238);

    // Jitter -4 at the bottom would reach above the picture: row 0 repeated.
    SetUp();
    scene.noise.pool.fill(7);
    mirrorWater(scene, wave, WaterFloor{});
    // Row 479 mirrors row 0; the wave adds at most 4 and the jitter takes 4 away, so the source is
    // never below row 0 of the picture whatever the wave's phase.
    for (int32_t x : {0, 320, 639})
        EXPECT_EQ(rowOf(scene.image.getPixel(x, 479)), 0) << x;
}

TEST_F(Water, NightFloorIsCrossed)
{
    scene.palette.entries[132] = {50, 100, 200, 0}; // red 200, green 100, blue 50
    struct Case {
        int32_t isDay;
        uint32_t sky, water;
    };
    const Case cases[] = {
        {1, 0x000000, 0x000000},
        {0, 0x000000, 0x3264C8}, // blue byte floored by red 200, red byte by blue 50
        {0, 0x10F010, 0x32F0C8},
        {0, 0xFFFFFF, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SetUp();
        scene.state.isDay = c.isDay;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < scene.width; ++x)
                scene.image.putPixel(x, y, c.sky);
        // The floor is taken after isDay is set, as it depends on it: by day black stays black.
        mirrorWater(scene, WaveShape{6000, 4, 0}, waterFloor(scene));
        for (int32_t y : {240, 300, 479})
            EXPECT_EQ(scene.image.getPixel(17, y), c.water) << c.isDay << " " << y;
    }
}

TEST_F(Water, SmoothingRunsDownEachColumn)
{
    for (int32_t x = 0; x < scene.width; ++x) {
        scene.image.putPixel(x, 239, 0xC8C8C8);
        for (int32_t y = 240; y < 480; ++y)
            scene.image.putPixel(x, y, 0x646464);
    }
    scene.image.putPixel(3, 240, 0x000000);
    smoothWater(scene);
    EXPECT_EQ(scene.image.getPixel(0, 239), 0xC8C8C8u); // the row above stays
    EXPECT_EQ(scene.image.getPixel(0, 240), 0x969696u); // (200 + 100) / 2
    EXPECT_EQ(scene.image.getPixel(0, 241), 0x7D7D7Du); // (150 + 100) / 2
    EXPECT_EQ(scene.image.getPixel(0, 242), 0x707070u); // (125 + 100) / 2, rounded down
    // Column 3 starts from a black pixel while its neighbours do not, so any mixing across columns
    // would show here.
    EXPECT_EQ(scene.image.getPixel(3, 240), 0x646464u); // (200 + 0) / 2
    EXPECT_EQ(scene.image.getPixel(3, 241), 0x646464u);
    EXPECT_EQ(scene.image.getPixel(639, 479), 0x646464u);
}

TEST_F(Water, FourDrawsThenOneReadPerWaterPixel)
{
    struct Case {
        int32_t horizonY, reads;
    };
    // With the horizon at 379, 480 - 379 = 101 water rows remain; at 480 there is no water, yet
    // the four draws still happen.
    const Case cases[] = {{240, 240 * 640}, {379, 101 * 640}, {480, 0}};
    for (const Case& c : cases) {
        SetUp();
        scene.state.horizonY = c.horizonY;
        const std::vector<uint8_t> before(scene.image.pixels(), scene.image.pixels() + scene.image.stride * 480);
        drawWaterReflection(scene);
        ReplayGenerator g{99};
        for (int32_t i = 0; i < 4; ++i)
            g.next();
        EXPECT_EQ(scene.random.state, g.state) << c.horizonY;
        EXPECT_EQ(scene.noise.poolCursor, c.reads) << c.horizonY;
        const bool unchanged = std::equal(before.begin(), before.end(), scene.image.pixels());
        EXPECT_EQ(unchanged, c.reads == 0) << c.horizonY;
    }
}
