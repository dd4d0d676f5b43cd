#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/rock_walk.h"
#include "landscape/rocks.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t rocksBackground = 0x0AC81E;

// Ground colours with different channels, so that channel order shows.
Pixel ground(int32_t index) { return {255 - index, index - 100, index}; }

const Pixel bg{0x0A, 0xC8, 0x1E};

struct Rocks : SceneTest {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 360, rocksBackground));
        setPaletteRange(scene, 128, 159, [](int32_t i) { return packed(ground(i)); });
        fillPoolWith(scene, 0);
        scene.seedRandom(31337);
    }
    int changedPixels() { return countPixelsOtherThan(scene, rocksBackground); }
};

} // namespace

TEST_F(Rocks, ShadePixelMixesTwiceTheWeightInsideTheColumns)
{
    scene.state.xMin = 10;
    scene.state.xMax = 20;
    shadePixel(scene, 9, 5, 140, 50);
    shadePixel(scene, 21, 5, 140, 50);
    EXPECT_EQ(changedPixels(), 0);
    shadePixel(scene, 10, 5, 140, 50);
    shadePixel(scene, 20, 5, 140, 128);
    EXPECT_EQ(pixelAt(scene, 10, 5), mixed(bg, ground(140), 100));
    EXPECT_EQ(pixelAt(scene, 20, 5), ground(140));
}

TEST_F(Rocks, ShadeRunFadesInTowardItsEnd)
{
    // One pixel: the start fraction of a full step, doubled.
    shadeRun(scene, 50, 50, 7, 150, 16 - 5, 16);
    EXPECT_EQ(pixelAt(scene, 50, 7), mixed(bg, ground(150), 2 * ((128 * 11) / 16)));
    // Backwards run of four: weights 32, 64, 96, 128 from fromX down to toX.
    shadeRun(scene, 55, 52, 8, 150, 1, 1);
    EXPECT_EQ(pixelAt(scene, 55, 8), mixed(bg, ground(150), 64));
    EXPECT_EQ(pixelAt(scene, 54, 8), mixed(bg, ground(150), 128));
    EXPECT_EQ(pixelAt(scene, 53, 8), mixed(bg, ground(150), 192));
    EXPECT_EQ(pixelAt(scene, 52, 8), ground(150));
    // Forward run of three from a zero start: weights 0, 42, 84.
    shadeRun(scene, 60, 62, 9, 150, 0, 16);
    EXPECT_EQ(pixelAt(scene, 60, 9), bg);
    EXPECT_EQ(pixelAt(scene, 61, 9), mixed(bg, ground(150), 84));
    EXPECT_EQ(pixelAt(scene, 62, 9), mixed(bg, ground(150), 168));
    // Clipped at the left edge.
    shadeRun(scene, -3, 0, 10, 150, 1, 1);
    EXPECT_EQ(pixelAt(scene, 0, 10), ground(150));
    EXPECT_EQ(scene.noise.poolCursor, 0);
}

TEST_F(Rocks, GroundSpanSinglePixelReadsNothing)
{
    drawGroundSpan(scene, 30, 30, 12, 130, 141, 2);
    EXPECT_EQ(pixelAt(scene, 30, 12), ground(135));
    drawGroundSpan(scene, -1, -1, 12, 130, 141, 2); // off the image: nothing at all
    drawGroundSpan(scene, 31, 30, 12, 130, 141, 2); // reversed: nothing
    EXPECT_EQ(changedPixels(), 1);
    EXPECT_EQ(scene.noise.poolCursor, 0);
}

TEST_F(Rocks, GroundSpanDithersAndClampsFromAbove)
{
    scene.noise.pool.fill(8191); // just under two steps of dither with grain 2
    drawGroundSpan(scene, 100, 110, 20, 130, 140, 2);
    for (int32_t i = 0; i <= 10; ++i)
        EXPECT_EQ(pixelAt(scene, 100 + i, 20), ground(std::min(131 + i, 140))) << i;
    EXPECT_EQ(scene.noise.poolCursor, 11);

    // A falling ramp is clamped to its end colour everywhere.
    scene.noise.pool.fill(0);
    drawGroundSpan(scene, 100, 104, 21, 150, 140, 2);
    for (int32_t x = 100; x <= 104; ++x)
        EXPECT_EQ(pixelAt(scene, x, 21), ground(140)) << x;
}

TEST_F(Rocks, GroundSpanClipsItsRamp)
{
    // Left part off the picture: the ramp is cut, not squeezed.
    drawGroundSpan(scene, -10, 9, 30, 130, 150, 2);
    EXPECT_EQ(scene.noise.poolCursor, 10);
    EXPECT_EQ(pixelAt(scene, 0, 30), ground(140));
    EXPECT_EQ(pixelAt(scene, 9, 30), ground(149));

    // Clipped down to one pixel: one read, the middle of the clipped ends.
    scene.noise.poolCursor = 0;
    scene.state.xMin = 100;
    scene.state.xMax = 100;
    drawGroundSpan(scene, 90, 110, 31, 130, 150, 2);
    EXPECT_EQ(scene.noise.poolCursor, 1);
    EXPECT_EQ(pixelAt(scene, 100, 31), ground(140));
    EXPECT_EQ(pixelAt(scene, 99, 31), bg);
    EXPECT_EQ(pixelAt(scene, 101, 31), bg);
}

TEST_F(Rocks, PebbleMixesItsPixels)
{
    scene.noise.pool[0] = 5; // l
    drawPebble(scene, 200, 300, 3, 2, 140, 155);
    EXPECT_EQ(scene.noise.poolCursor, 1);
    EXPECT_EQ(pixelAt(scene, 198, 300), mixed(bg, ground(140), 2 * 46));
    EXPECT_EQ(pixelAt(scene, 199, 300), mixed(bg, ground(140), 2 * 53));
    EXPECT_EQ(pixelAt(scene, 200, 300), mixed(bg, ground(140), 2 * 78));
    EXPECT_EQ(pixelAt(scene, 201, 300), mixed(bg, ground(155), 2 * 78));
    EXPECT_EQ(pixelAt(scene, 202, 300), mixed(bg, ground(155), 2 * 46));
    EXPECT_EQ(pixelAt(scene, 200, 299), mixed(bg, ground(155), 2 * 72));
    EXPECT_EQ(pixelAt(scene, 201, 299), mixed(bg, ground(155), 2 * 46));
    EXPECT_EQ(changedPixels(), 7);

    // The smallest pebble: three pixels.
    SetUp();
    drawPebble(scene, 200, 300, 2, 1, 140, 155);
    EXPECT_EQ(changedPixels(), 3);

    // Below the picture: no read.
    SetUp();
    drawPebble(scene, 200, 480, 3, 2, 140, 155);
    EXPECT_EQ(scene.noise.poolCursor, 0);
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
        scene.noise.pool[0] = c.firstRead;
        drawRock(scene, 300, 400, c.width, c.height, 128, 159);
        EXPECT_EQ(scene.noise.poolCursor, 5) << c.width << "x" << c.height;
        EXPECT_EQ(scene.random.state, 31337u) << "a pebble casts no shadow";
        // The pebble's centre pixel carries the left colour with weight 2 x 83.
        EXPECT_EQ(pixelAt(scene, 300, 400), mixed(bg, ground(c.leftIndex), 166)) << c.width << "x" << c.height;
        EXPECT_EQ(pixelAt(scene, 301, 400), mixed(bg, ground(155), 166));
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
        drawRock(scene, c.centerX, c.baseY, c.width, c.height, 128, 159);
        if (c.rejected) {
            EXPECT_EQ(scene.noise.poolCursor, 0) << c.centerX << "," << c.baseY;
            EXPECT_EQ(scene.random.state, 31337u);
            EXPECT_EQ(changedPixels(), 0);
        } else {
            EXPECT_GT(scene.noise.poolCursor, 5) << c.centerX << "," << c.baseY;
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
        scene.noise.pool[2] = 59;
        scene.noise.pool[3] = 59;
        const int32_t cx = 300, base = 400, height = 20;
        drawRock(scene, cx, base, c.width, height, 128, 159);
        const int32_t reach = (2 * c.n - 1) / 2;
        const int32_t top = base - height;
        // The left end is fully in the left colour, 16 steps up, less the first row's step.
        EXPECT_EQ(pixelAt(scene, cx - reach, top), ground(143)) << c.width;
        EXPECT_EQ(pixelAt(scene, cx - reach - 1, top), bg) << c.width;
        EXPECT_NE(pixelAt(scene, cx + 1 + reach, top), bg) << c.width;
        EXPECT_EQ(pixelAt(scene, cx + 2 + reach, top), bg) << c.width;
        EXPECT_EQ(pixelAt(scene, cx, top - 1), bg) << c.width;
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
        drawRock(scene, 300, 400, c.width, c.height, 128, 159);
        EXPECT_EQ(scene.noise.poolCursor, 6 + c.height * (2 + c.inner) + c.baseRowPixels) << c.width;
        EXPECT_EQ(scene.random.state, g.state) << c.width;
        // Rows start at the top and stop above the base unless a base row is due.
        EXPECT_NE(pixelAt(scene, 300, 400 - c.height), bg) << c.width;
        EXPECT_EQ(pixelAt(scene, 300, 400 - c.height - 1), bg) << c.width;
    }
}

TEST_F(Rocks, BoulderRowsStopAtTheLastRow)
{
    // Base below the picture: the rows stop at yMax and no base row follows.
    const int32_t height = 10;
    drawRock(scene, 300, 485, 8, height, 128, 159);
    const int32_t rows = 479 - (485 - height) + 1;
    EXPECT_EQ(scene.noise.poolCursor, 6 + rows * (2 + 4));
}

namespace {

// A random source for the rock walk that plays a script: each value in turn (-1: the
// largest step, range - 1; past the end: 0), noting the range every draw asked for.
struct ScriptedDraws {
    std::vector<int32_t> values;
    std::vector<int32_t> ranges;
    size_t read = 0;

    int32_t take() { return read < values.size() ? values[read++] : 0; }
    int32_t next()
    {
        ranges.push_back(0);
        return take();
    }
    int32_t below(int32_t range)
    {
        ranges.push_back(range);
        const int32_t v = take();
        return v < 0 ? range - 1 : v;
    }
};

} // namespace

// The walk the catalogue and the pictures at other sizes share, on a script of its own:
// its draws in order, each edge's step shrinking to a pixel's sixteenths, and the rows
// ending at the base, or where the edges meet once they turn inward.
TEST(RockWalk, DrawsInOrderAndEndsAtTheBaseOrWhereTheEdgesMeet)
{
    struct Case {
        int32_t width, height;
        std::vector<int32_t> script; // after the four first draws and the two turns
        int32_t rows, lastLeft, lastRight;
        bool baseRow;
    };
    // Width 120 (n 12), edges still: 100 - 6 .. 101 + 6 on every row, a base row due.
    // Width 4 (n 3), edges 99 .. 102, still until they turn (the left one at row 185, the
    // right one a row later); the largest steps then close them in three rows.
    const std::vector<Case> cases = {
        {120, 10, {}, 10, 94, 107, true},
        {4, 30, std::vector<int32_t>(30, 0), 18, 100, 102, false},
    };
    for (const Case& c : cases) {
        ScriptedDraws draws;
        draws.values = {1, 3, 0, 0, 0, 0}; // leftIndex 128 + 32 / 3 (or / 4 if narrow), grain 5, turns at k = 2
        draws.values.insert(draws.values.end(), c.script.begin(), c.script.end());
        if (!c.script.empty())
            draws.values.insert(draws.values.end(), 20, -1);
        RockWalk walk;
        EXPECT_EQ(walk.begin(draws, 100, 200, c.width, c.height, 128, 159), 5) << c.width;
        walk.drawTurns(draws, c.height);
        const int32_t n = c.width < 8 ? 3 : 12;
        EXPECT_EQ(draws.ranges, (std::vector<int32_t>{0, 5, n, n, 3, 3})) << c.width;
        EXPECT_EQ(walk.leftIndex, c.width < 8 ? 136 : 138) << c.width;
        EXPECT_EQ(walk.leftTurn, 200 - c.height / 2) << c.width;
        const int32_t firstLeftIndex = walk.leftIndex;

        std::vector<RockRow> rows;
        RockRow row;
        while (walk.next(draws, row))
            rows.push_back(row);
        ASSERT_EQ(int32_t(rows.size()), c.rows) << c.width;
        EXPECT_FALSE(walk.next(draws, row)) << "once ended, the walk stays ended";
        EXPECT_EQ(rows.front().y, 200 - c.height) << c.width;
        EXPECT_EQ(walk.y, 200 - c.height + c.rows) << c.width;
        EXPECT_EQ(walk.lastLeft, c.lastLeft) << c.width;
        EXPECT_EQ(walk.lastRight, c.lastRight) << c.width;
        // Two draws a row, each edge's range a pixel's sixteenths fewer a row, down to one pixel.
        ASSERT_EQ(draws.ranges.size(), size_t(6 + 2 * c.rows)) << c.width;
        for (int32_t k = 0; k < c.rows; ++k)
            for (int32_t side = 0; side < 2; ++side)
                EXPECT_EQ(draws.ranges[size_t(6 + 2 * k + side)], std::max(16, 16 * n - 16 * (k + 1))) << k;
        // The colours: the left end darkens to the rock's dark index, the right end
        // lightens until its turn.
        EXPECT_EQ(rows.back().leftIndex, std::max(128, firstLeftIndex - c.rows)) << c.width;
        EXPECT_EQ(rows[2].rightIndex, 155 + 3) << c.width;
        RockRow base;
        ASSERT_EQ(walk.baseRow(base), c.baseRow) << c.width;
        if (c.baseRow) { // on the base, inset by 13 / 8 = 1 pixel and half of its soft end
            EXPECT_EQ(base.y, 200);
            EXPECT_EQ(base.left, 94 + 1.5f + 0.5f);
            EXPECT_EQ(base.right, 107 - 1.5f + 0.5f);
        }
    }
}
