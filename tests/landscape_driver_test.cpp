#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "landscape/crater_field.h"
#include "landscape/height_field.h"
#include "landscape/landscape.h"
#include "landscape/ridges.h"
#include "landscape/river.h"
#include "landscape/rock_field.h"
#include "landscape/water.h"
#include "tests/scene_fixture.h"

namespace {

constexpr uint32_t background = 0x3C5A78;

// Ground colours that tell their index apart: red carries it.
uint32_t groundColour(int32_t index) { return (uint32_t(index) << 16) | (uint32_t(255 - index) << 8) | 7u; }

int32_t indexOf(uint32_t rgb) { return int32_t(rgb >> 16); }

struct Snapshot {
    std::vector<uint8_t> pixels;
    uint32_t state;
    int32_t cursor;
};

Snapshot take() { return {imageBytes(), randomGenerator.state, noisePool.poolCursor}; }

void restore(const Snapshot& s)
{
    std::copy(s.pixels.begin(), s.pixels.end(), sceneImage.pixels);
    randomGenerator.state = s.state;
    noisePool.poolCursor = s.cursor;
}

struct LandscapeDriver : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(360, background));
        scene.noiseLevel = 2;
        scene.landKind = 99;
        setPaletteRange(128, 159, groundColour);
        ReplayGenerator g{4242};
        for (auto& v : noisePool.pool)
            v = g.next();
        noisePool.poolCursor = 0;
        seedRandom(777);
    }
    static std::set<int32_t> rowIndices(int32_t y)
    {
        std::set<int32_t> s;
        for (int32_t x = scene.xMin; x <= scene.xMax; ++x)
            s.insert(indexOf(sceneImage.getPixel(x, y)));
        return s;
    }
    static int32_t changedOutside(int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn)
    {
        return countPixelsOtherThan(background) -
               countPixelsOtherThan(background, firstColumn, lastColumn, firstRow, lastRow);
    }
};

} // namespace

TEST_F(LandscapeDriver, GroundGradientRampsAndDithers)
{
    struct Case {
        int32_t growingGrain;
        std::set<int32_t> firstRow, lastRow;
    };
    const Case cases[] = {
        // spread 2, range 512, base 153 * 256, slope -44
        {0, {153, 154}, {132, 133, 134}},
        // spread 4, growth 8, base 151 * 256, slope -40, range 960 at the bottom
        {1, {151}, {132, 133, 134, 135, 136}},
    };
    for (const Case& c : cases) {
        SetUp();
        scene.xMin = 10;
        scene.xMax = 629;
        drawGroundGradient(155, 132, 2, c.growingGrain);
        EXPECT_EQ(rowIndices(360), c.firstRow) << c.growingGrain;
        EXPECT_EQ(rowIndices(479), c.lastRow) << c.growingGrain;
        EXPECT_EQ(changedOutside(360, 479, 10, 629), 0);

        // One re-seek per row, then one read per pixel of the row.
        ReplayGenerator g{777};
        int32_t last = 0;
        for (int32_t y = 360; y <= 479; ++y)
            last = g.next();
        EXPECT_EQ(randomGenerator.state, g.state);
        EXPECT_EQ(noisePool.poolCursor, (last & poolMask) + 620);
    }
}

TEST_F(LandscapeDriver, GroundGradientWithoutGroundRowsDoesNothing)
{
    scene.horizonY = 480;
    drawGroundGradient(155, 132, 2, 1);
    scene.horizonY = 481;
    drawGroundGradient(155, 132, 2, 0);
    EXPECT_EQ(changedOutside(0, -1, 0, -1), 0);
    EXPECT_EQ(randomGenerator.state, 777u);
    EXPECT_EQ(noisePool.poolCursor, 0);
}

TEST_F(LandscapeDriver, UnknownKindPaintsOnlyTheHazeLine)
{
    struct Case {
        int32_t firstRead;
        int32_t rowTwoAbove, rowOneAbove; // weights; 0: untouched
    };
    const Case cases[] = {{10, 0, 128}, {11, 84, 168}};
    for (const Case& c : cases) {
        SetUp();
        noisePool.pool[0] = c.firstRead;
        drawLandscape();
        const uint32_t haze = groundColour(155);
        for (int32_t x : {0, 321, 639}) {
            EXPECT_EQ(sceneImage.getPixel(x, 358), c.rowTwoAbove ? mixed(background, haze, c.rowTwoAbove) : background);
            EXPECT_EQ(sceneImage.getPixel(x, 359), mixed(background, haze, c.rowOneAbove));
        }
        EXPECT_EQ(changedOutside(358, 359, 0, 639), 0);
        EXPECT_EQ(randomGenerator.state, 777u);
        EXPECT_EQ(noisePool.poolCursor, 1);
    }
}

namespace {

// The driver's order spelt out call by call: the painters of each kind after the
// haze line, with the draws and reads between them. Returns the river's coin, or -1.
int32_t paintKindByHand(int32_t kind)
{
    int32_t coin = -1;
    int32_t nearIndex = 132;
    if (kind == 0)
        nearIndex = 147 - (nextRandom() & 7);
    scene.landKind = 99; // the haze line alone
    drawLandscape();
    scene.landKind = kind;
    if (kind <= 2)
        drawGroundGradient(155, nearIndex, scene.noiseLevel, poolNext() & 1);
    switch (kind) {
    case 0:
        drawRidges(155, nearIndex, scene.noiseLevel, 32767);
        break;
    case 1:
        drawHeightField();
        drawRockField();
        break;
    case 2:
        drawCraterField();
        coin = nextRandom() & 1;
        if (coin)
            drawRiver();
        drawRockField();
        break;
    case 3:
        drawRidges(155, 132, scene.noiseLevel, 2);
        drawWaterReflection();
        break;
    }
    return coin;
}

} // namespace

TEST_F(LandscapeDriver, EachKindCallsItsPaintersInOrder)
{
    // Real scenes of every kind; the crater field both with and without a river.
    // The lake's composition has no read for a grain mode and no ground gradient.
    struct Case {
        int32_t image, kind;
    };
    const Case cases[] = {{4, 0}, {6, 0}, {0, 1}, {8, 1}, {2, 2}, {7, 2}, {9, 2}, {3, 3}, {1, 3}};
    std::set<int32_t> riverCoins;
    for (const Case& c : cases) {
        fillTestImage(background);
        seedRandom(uint32_t(c.image));
        setupScene();
        ASSERT_EQ(scene.landKind, c.kind) << c.image;
        const Snapshot before = take();

        drawLandscape();
        const Snapshot viaDriver = take();

        restore(before);
        const int32_t coin = paintKindByHand(c.kind);
        if (coin >= 0)
            riverCoins.insert(coin);
        const Snapshot byHand = take();

        EXPECT_EQ(viaDriver.state, byHand.state) << c.image;
        EXPECT_EQ(viaDriver.cursor, byHand.cursor) << c.image;
        EXPECT_TRUE(viaDriver.pixels == byHand.pixels) << c.image;
        EXPECT_NE(viaDriver.pixels, before.pixels) << c.image;
    }
    EXPECT_EQ(riverCoins, (std::set<int32_t>{0, 1}));
}
