#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/crater_field.h"
#include "landscape/height_field.h"
#include "landscape/landscape.h"
#include "landscape/ridges.h"
#include "landscape/river.h"
#include "landscape/rock_field.h"
#include "landscape/water.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t driverBackground = 0x3C5A78;

// Ground colours that tell their index apart: red carries it.
uint32_t driverGroundColour(int32_t index) { return (uint32_t(index) << 16) | (uint32_t(255 - index) << 8) | 7u; }

int32_t indexOf(uint32_t rgb) { return int32_t(rgb >> 16); }

struct Snapshot {
    std::vector<uint8_t> pixels;
    uint32_t state;
    int32_t cursor;
};

Snapshot take(const Scene& scene) { return {imageBytes(scene), scene.random.state, scene.noise.poolCursor}; }

void restore(Scene& scene, const Snapshot& s)
{
    std::copy(s.pixels.begin(), s.pixels.end(), scene.image.pixels());
    scene.random.state = s.state;
    scene.noise.poolCursor = s.cursor;
}

struct LandscapeDriver : SceneTest {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 360, driverBackground));
        scene.state.noiseLevel = 2;
        scene.state.landKind = LandKind{99};
        setPaletteRange(scene, 128, 159, driverGroundColour);
        ReplayGenerator g{4242};
        for (auto& v : scene.noise.pool)
            v = g.next();
        scene.noise.poolCursor = 0;
        scene.seedRandom(777);
    }
    std::set<int32_t> rowIndices(int32_t y)
    {
        std::set<int32_t> s;
        for (int32_t x = scene.state.xMin; x <= scene.state.xMax; ++x)
            s.insert(indexOf(scene.image.getPixel(x, y)));
        return s;
    }
    int32_t changedOutside(int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn)
    {
        return countPixelsOtherThan(scene, driverBackground) -
               countPixelsOtherThan(scene, driverBackground, firstColumn, lastColumn, firstRow, lastRow);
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
        scene.state.xMin = 10;
        scene.state.xMax = 629;
        drawGroundGradient(scene, 155, 132, 2, c.growingGrain);
        EXPECT_EQ(rowIndices(360), c.firstRow) << c.growingGrain;
        EXPECT_EQ(rowIndices(479), c.lastRow) << c.growingGrain;
        EXPECT_EQ(changedOutside(360, 479, 10, 629), 0);

        // One re-seek per row, then one read per pixel of the row.
        ReplayGenerator g{777};
        int32_t last = 0;
        for (int32_t y = 360; y <= 479; ++y)
            last = g.next();
        EXPECT_EQ(scene.random.state, g.state);
        EXPECT_EQ(scene.noise.poolCursor, (last & poolMask) + 620);
    }
}

// A grain that grows by less than one step per row (a ground far deeper than 512 rows,
// as on tall pictures, or no grain at all) paints the plain ramp instead of dividing by 0,
// and still reads the pool once per pixel.
TEST_F(LandscapeDriver, GroundGradientWithoutGrainPaintsThePlainRamp)
{
    for (int32_t growingGrain : {0, 1}) {
        SetUp();
        drawGroundGradient(scene, 155, 132, 0, growingGrain);
        EXPECT_EQ(rowIndices(360), std::set<int32_t>{155}) << growingGrain;
        EXPECT_EQ(rowIndices(479).size(), 1u) << growingGrain;
        EXPECT_EQ(changedOutside(360, 479, 0, 639), 0);
        ReplayGenerator g{777};
        int32_t last = 0;
        for (int32_t y = 360; y <= 479; ++y)
            last = g.next();
        EXPECT_EQ(scene.noise.poolCursor, (last & poolMask) + 640) << growingGrain;
    }
}

TEST_F(LandscapeDriver, GroundGradientWithoutGroundRowsDoesNothing)
{
    scene.state.horizonY = 480;
    drawGroundGradient(scene, 155, 132, 2, 1);
    scene.state.horizonY = 481;
    drawGroundGradient(scene, 155, 132, 2, 0);
    EXPECT_EQ(changedOutside(0, -1, 0, -1), 0);
    EXPECT_EQ(scene.random.state, 777u);
    EXPECT_EQ(scene.noise.poolCursor, 0);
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
        scene.noise.pool[0] = c.firstRead;
        drawLandscape(scene);
        const uint32_t haze = driverGroundColour(155);
        for (int32_t x : {0, 321, 639}) {
            EXPECT_EQ(scene.image.getPixel(x, 358),
                      c.rowTwoAbove ? mixed(driverBackground, haze, c.rowTwoAbove) : driverBackground);
            EXPECT_EQ(scene.image.getPixel(x, 359), mixed(driverBackground, haze, c.rowOneAbove));
        }
        EXPECT_EQ(changedOutside(358, 359, 0, 639), 0);
        EXPECT_EQ(scene.random.state, 777u);
        EXPECT_EQ(scene.noise.poolCursor, 1);
    }
}

namespace {

// The driver's order spelt out call by call: the painters of each kind after the
// haze line, with the draws and reads between them. Returns the river's coin, or -1.
int32_t paintKindByHand(Scene& scene, int32_t kind)
{
    int32_t coin = -1;
    int32_t nearIndex = 132;
    if (kind == 0)
        nearIndex = 147 - (scene.nextRandom() & 7);
    scene.state.landKind = LandKind{99}; // the haze line alone
    drawLandscape(scene);
    scene.state.landKind = LandKind{kind};
    if (kind <= 2)
        drawGroundGradient(scene, 155, nearIndex, scene.state.noiseLevel, scene.poolNext() & 1);
    switch (kind) {
    case 0:
        drawRidges(scene, 155, nearIndex, scene.state.noiseLevel, 32767);
        break;
    case 1:
        drawHeightField(scene);
        drawRockField(scene);
        break;
    case 2:
        drawCraterField(scene);
        coin = scene.nextRandom() & 1;
        if (coin)
            drawRiver(scene);
        drawRockField(scene);
        break;
    case 3:
        drawRidges(scene, 155, 132, scene.state.noiseLevel, 2);
        drawWaterReflection(scene);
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
        fillTestImage(scene, driverBackground);
        scene.seedRandom(uint32_t(c.image));
        setupScene(scene);
        ASSERT_EQ(scene.state.landKind, LandKind{c.kind}) << c.image;
        const Snapshot before = take(scene);

        drawLandscape(scene);
        const Snapshot viaDriver = take(scene);

        restore(scene, before);
        const int32_t coin = paintKindByHand(scene, c.kind);
        if (coin >= 0)
            riverCoins.insert(coin);
        const Snapshot byHand = take(scene);

        EXPECT_EQ(viaDriver.state, byHand.state) << c.image;
        EXPECT_EQ(viaDriver.cursor, byHand.cursor) << c.image;
        EXPECT_TRUE(viaDriver.pixels == byHand.pixels) << c.image;
        EXPECT_NE(viaDriver.pixels, before.pixels) << c.image;
    }
    EXPECT_EQ(riverCoins, (std::set<int32_t>{0, 1}));
}
