#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "landscape/rocks.h"
#include "tests/scene_fixture.h"

namespace {

constexpr uint32_t background = 0x0AC81E;

// Ground colours with different channels, so that channel order shows.
Pixel ground(int32_t index) { return {255 - index, index - 100, index}; }

const Pixel bg{0x0A, 0xC8, 0x1E};

struct Rocks : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(360, background));
        setPaletteRange(128, 159, [](int32_t i) { return packed(ground(i)); });
        fillPoolWith(0);
        seedRandom(31337);
    }
    static int changedPixels() { return countPixelsOtherThan(background); }
};

} // namespace

TEST_F(Rocks, ShadePixelMixesTwiceTheWeightInsideTheColumns)
{
    scene.xMin = 10;
    scene.xMax = 20;
    shadePixel(9, 5, 140, 50);
    shadePixel(21, 5, 140, 50);
    EXPECT_EQ(changedPixels(), 0);
    shadePixel(10, 5, 140, 50);
    shadePixel(20, 5, 140, 128);
    EXPECT_EQ(pixelAt(10, 5), mixed(bg, ground(140), 100));
    EXPECT_EQ(pixelAt(20, 5), ground(140));
}

TEST_F(Rocks, ShadeRunFadesInTowardItsEnd)
{
    // One pixel: the start fraction of a full step, doubled.
    shadeRun(50, 50, 7, 150, 16 - 5, 16);
    EXPECT_EQ(pixelAt(50, 7), mixed(bg, ground(150), 2 * ((128 * 11) / 16)));
    // Backwards run of four: weights 32, 64, 96, 128 from fromX down to toX.
    shadeRun(55, 52, 8, 150, 1, 1);
    EXPECT_EQ(pixelAt(55, 8), mixed(bg, ground(150), 64));
    EXPECT_EQ(pixelAt(54, 8), mixed(bg, ground(150), 128));
    EXPECT_EQ(pixelAt(53, 8), mixed(bg, ground(150), 192));
    EXPECT_EQ(pixelAt(52, 8), ground(150));
    // Forward run of three from a zero start: weights 0, 42, 84.
    shadeRun(60, 62, 9, 150, 0, 16);
    EXPECT_EQ(pixelAt(60, 9), bg);
    EXPECT_EQ(pixelAt(61, 9), mixed(bg, ground(150), 84));
    EXPECT_EQ(pixelAt(62, 9), mixed(bg, ground(150), 168));
    // Clipped at the left edge.
    shadeRun(-3, 0, 10, 150, 1, 1);
    EXPECT_EQ(pixelAt(0, 10), ground(150));
    EXPECT_EQ(noisePool.poolCursor, 0);
}

TEST_F(Rocks, GroundSpanSinglePixelReadsNothing)
{
    drawGroundSpan(30, 30, 12, 130, 141, 2);
    EXPECT_EQ(pixelAt(30, 12), ground(135));
    drawGroundSpan(-1, -1, 12, 130, 141, 2); // off the image: nothing at all
    drawGroundSpan(31, 30, 12, 130, 141, 2); // reversed: nothing
    EXPECT_EQ(changedPixels(), 1);
    EXPECT_EQ(noisePool.poolCursor, 0);
}

TEST_F(Rocks, GroundSpanDithersAndClampsFromAbove)
{
    noisePool.pool.fill(8191); // just under two steps of dither with grain 2
    drawGroundSpan(100, 110, 20, 130, 140, 2);
    for (int32_t i = 0; i <= 10; ++i)
        EXPECT_EQ(pixelAt(100 + i, 20), ground(std::min(131 + i, 140))) << i;
    EXPECT_EQ(noisePool.poolCursor, 11);

    // A falling ramp is clamped to its end colour everywhere.
    noisePool.pool.fill(0);
    drawGroundSpan(100, 104, 21, 150, 140, 2);
    for (int32_t x = 100; x <= 104; ++x)
        EXPECT_EQ(pixelAt(x, 21), ground(140)) << x;
}

TEST_F(Rocks, GroundSpanClipsItsRamp)
{
    // Left part off the picture: the ramp is cut, not squeezed.
    drawGroundSpan(-10, 9, 30, 130, 150, 2);
    EXPECT_EQ(noisePool.poolCursor, 10);
    EXPECT_EQ(pixelAt(0, 30), ground(140));
    EXPECT_EQ(pixelAt(9, 30), ground(149));

    // Clipped down to one pixel: one read, the middle of the clipped ends.
    noisePool.poolCursor = 0;
    scene.xMin = 100;
    scene.xMax = 100;
    drawGroundSpan(90, 110, 31, 130, 150, 2);
    EXPECT_EQ(noisePool.poolCursor, 1);
    EXPECT_EQ(pixelAt(100, 31), ground(140));
    EXPECT_EQ(pixelAt(99, 31), bg);
    EXPECT_EQ(pixelAt(101, 31), bg);
}

TEST_F(Rocks, PebbleMixesItsPixels)
{
    noisePool.pool[0] = 5; // l
    drawPebble(200, 300, 3, 2, 140, 155);
    EXPECT_EQ(noisePool.poolCursor, 1);
    EXPECT_EQ(pixelAt(198, 300), mixed(bg, ground(140), 2 * 46));
    EXPECT_EQ(pixelAt(199, 300), mixed(bg, ground(140), 2 * 53));
    EXPECT_EQ(pixelAt(200, 300), mixed(bg, ground(140), 2 * 78));
    EXPECT_EQ(pixelAt(201, 300), mixed(bg, ground(155), 2 * 78));
    EXPECT_EQ(pixelAt(202, 300), mixed(bg, ground(155), 2 * 46));
    EXPECT_EQ(pixelAt(200, 299), mixed(bg, ground(155), 2 * 72));
    EXPECT_EQ(pixelAt(201, 299), mixed(bg, ground(155), 2 * 46));
    EXPECT_EQ(changedPixels(), 7);

    // The smallest pebble: three pixels.
    SetUp();
    drawPebble(200, 300, 2, 1, 140, 155);
    EXPECT_EQ(changedPixels(), 3);

    // Below the picture: no read.
    SetUp();
    drawPebble(200, 480, 3, 2, 140, 155);
    EXPECT_EQ(noisePool.poolCursor, 0);
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(Rocks, SmallRocksArePebblesWithFivePoolReads)
{
    struct Case {
        int32_t width, height, firstRead, leftIndex;
    };
    // The left colour is 32 / (2, 3 or 4) steps above the dark index; narrow rocks
    // count one more in the divisor.
    const std::array<Case, 4> cases{{{3, 10, 0, 138}, {3, 10, 1, 136}, {10, 2, 0, 144}, {10, 2, 1, 138}}};
    for (const Case& c : cases) {
        SetUp();
        noisePool.pool[0] = c.firstRead;
        drawRock(300, 400, c.width, c.height, 128, 159);
        EXPECT_EQ(noisePool.poolCursor, 5) << c.width << "x" << c.height;
        EXPECT_EQ(randomGenerator.state, 31337u) << "a pebble casts no shadow";
        // The pebble's centre pixel carries the left colour with weight 2 x 83.
        EXPECT_EQ(pixelAt(300, 400), mixed(bg, ground(c.leftIndex), 166)) << c.width << "x" << c.height;
        EXPECT_EQ(pixelAt(301, 400), mixed(bg, ground(155), 166));
    }
}

TEST_F(Rocks, RocksOutsideThePictureUseNoRandomValue)
{
    struct Case {
        int32_t centerX, baseY, width, height;
        bool rejected;
    };
    const std::array<Case, 6> cases{{
        {-5, 400, 10, 10, true},   // right end at xMin
        {-4, 400, 10, 10, false},
        {644, 400, 10, 10, true},  // left end at xMax
        {643, 400, 10, 10, false},
        {300, 489, 10, 10, true},  // top on the last row
        {300, 488, 10, 10, false},
    }};
    for (const Case& c : cases) {
        SetUp();
        drawRock(c.centerX, c.baseY, c.width, c.height, 128, 159);
        if (c.rejected) {
            EXPECT_EQ(noisePool.poolCursor, 0) << c.centerX << "," << c.baseY;
            EXPECT_EQ(randomGenerator.state, 31337u);
            EXPECT_EQ(changedPixels(), 0);
        } else {
            EXPECT_GT(noisePool.poolCursor, 5) << c.centerX << "," << c.baseY;
        }
    }
}

TEST_F(Rocks, EdgeSpreadGrowsWithTheSquareRootOfTheWidth)
{
    // Reads 2 and 3 place the top row's edges at ((59 mod n) + n) / 2 from the centre:
    // 59 mod n is n - 1 for n = 3, 4, 5 and 6.
    struct Case {
        int32_t width, n;
    };
    const std::array<Case, 3> cases{{{8, 4}, {15, 5}, {24, 6}}};
    for (const Case& c : cases) {
        SetUp();
        noisePool.pool[2] = 59;
        noisePool.pool[3] = 59;
        const int32_t cx = 300, base = 400, height = 20;
        drawRock(cx, base, c.width, height, 128, 159);
        const int32_t reach = (2 * c.n - 1) / 2;
        const int32_t top = base - height;
        // The left end is fully in the left colour, 16 steps up, less the first row's step.
        EXPECT_EQ(pixelAt(cx - reach, top), ground(143)) << c.width;
        EXPECT_EQ(pixelAt(cx - reach - 1, top), bg) << c.width;
        EXPECT_NE(pixelAt(cx + 1 + reach, top), bg) << c.width;
        EXPECT_EQ(pixelAt(cx + 2 + reach, top), bg) << c.width;
        EXPECT_EQ(pixelAt(cx, top - 1), bg) << c.width;
    }
}

TEST_F(Rocks, BoulderReadsPerRowAndItsBaseRow)
{
    // With a pool of zeros the edges never move: every row spans the same columns.
    struct Case {
        int32_t width, height, inner, baseRowPixels;
    };
    // width 8: n 4, edges cx - 2 .. cx + 3, 4 inner pixels per row, too narrow for a base row;
    // width 24: n 6, edges cx - 3 .. cx + 4; width 120: n 12, edges cx - 6 .. cx + 7, more
    // than 8 apart, so a base row inset by 13 / 8 = 1 adds a span of 8 pixels.
    const std::array<Case, 3> cases{{{8, 12, 4, 0}, {24, 7, 6, 0}, {120, 5, 12, 8}}};
    for (const Case& c : cases) {
        SetUp();
        ReplayGenerator g{31337};
        g.ellipse(); // the shadow
        drawRock(300, 400, c.width, c.height, 128, 159);
        EXPECT_EQ(noisePool.poolCursor, 6 + c.height * (2 + c.inner) + c.baseRowPixels) << c.width;
        EXPECT_EQ(randomGenerator.state, g.state) << c.width;
        // Rows start at the top and stop above the base unless a base row is due.
        EXPECT_NE(pixelAt(300, 400 - c.height), bg) << c.width;
        EXPECT_EQ(pixelAt(300, 400 - c.height - 1), bg) << c.width;
    }
}

TEST_F(Rocks, BoulderRowsStopAtTheLastRow)
{
    // Base below the picture: the rows stop at yMax and no base row follows.
    const int32_t height = 10;
    drawRock(300, 485, 8, height, 128, 159);
    const int32_t rows = 479 - (485 - height) + 1;
    EXPECT_EQ(noisePool.poolCursor, 6 + rows * (2 + 4));
}
