/*
 * Checks the painted suns by fixing both sources of chance. SetUp puts the pool cursor at 40, so
 * that entry decides the main sun's radius and, by day, the entries after it the suns' looks,
 * while nextDraws and stateAfter read ahead in the random generator without moving it. The tests
 * repeat the size and place sums from those draws, call drawSuns, then compare pixels, generator
 * state, pool cursor and planetOriginX. Reading ahead has to come after the last reseeding and
 * before the painting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "sky/suns.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t rimColour = 0x1E140A;
constexpr uint32_t faceColour = 0xF0E0D0;

// A sky from row 0 to the horizon at row 300 (so the glare radius is drawn from
// 300 rows), one sun at (500, 150), chosen rim and face colours.
class SunsTest : public SceneTest {
protected:
    // Also called inside tests, to give each case a black image, a night sky and a reset generator
    // and cursor.
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 300, 0));
        scene.state.hasSun = 1;
        scene.state.sunCount = 1;
        scene.state.sunX = 500;
        scene.state.sunY = 150;
        scene.state.sunRadius = 20;
        scene.state.planetOriginX = 400;
        scene.state.isDay = 0;
        // Entries store blue first, so these two match rimColour and faceColour; night suns take
        // their rim from entry 16 and their face from entry 31.
        scene.palette.entries[16] = {0x0A, 0x14, 0x1E, 0};
        scene.palette.entries[31] = {0xD0, 0xE0, 0xF0, 0};
        seedAndFillPool(scene, 2024, 40);
        // Main radius 6 + 3 = 9 unless a case sets it.
        setPool(40, 3);
    }

    void setPool(int32_t at, int32_t value) { scene.noise.pool[uint32_t(at) & poolMask] = value; }
    // The glare radius spans 75 to 199: a draw of 1000 gives 1000 % 125 + 75 = 75.
    static int32_t glareFrom(int32_t draw) { return draw % ((5 * 300) / 12) + 300 / 4; }
    // One channel of a black-edged glow of the given radius and centre value at d2
    // from its centre.
    static int32_t glowValue(int32_t radius, int32_t centre, int32_t d2)
    {
        // Falls linearly with the squared distance and rounds to nearest. For radius 9, centre 255
        // and d2 49, c2 is 64, w is 30, and (7650 + 64) / 128 gives 60. From d2 = c2 outwards the
        // result is 0.
        const int32_t c2 = (radius - 1) * (radius - 1);
        const int32_t w = std::max(0, 2 * (c2 - d2));
        return (w * centre + c2) / (2 * c2);
    }
};

TEST_F(SunsTest, NoSunMeansNoDrawAndNoShift)
{
    scene.state.hasSun = 0;
    scene.state.sunCount = 2;
    const uint32_t state = scene.random.state;
    drawSuns(scene);
    EXPECT_EQ(scene.random.state, state);
    EXPECT_EQ(scene.noise.poolCursor, 40);
    EXPECT_EQ(scene.state.planetOriginX, 400);
    EXPECT_EQ(scene.image.getPixel(500, 150), 0u);
}

TEST_F(SunsTest, NightSunIsAFaceDiscWithARimAndMovesThePlanetsLeft)
{
    for (int32_t radiusDraw : {0, 3, 6}) {
        SetUp();
        // 77 is a multiple of 7, so the pool value reduces to radiusDraw, and the radius is that
        // plus 6.
        setPool(40, 7 * 11 + radiusDraw);
        const int32_t radius = radiusDraw + 6;
        const std::vector<int32_t> d = nextDraws(scene, 2);
        // The glare is drawn first even at night, so the disc uses the second draw. Radius 9 gives
        // n from 900 / 159 = 5 to 900 / 40 = 22.
        const int32_t n = (radius * 100) / (d[1] % 120 + 40);
        const uint32_t expected = stateAfter(scene, 2);

        drawSuns(scene);

        EXPECT_EQ(scene.random.state, expected);
        EXPECT_EQ(scene.noise.poolCursor, 41);
        EXPECT_EQ(scene.state.planetOriginX, 400 - radius - 3 * 20);
        EXPECT_EQ(scene.image.getPixel(500, 150), faceColour);
        // The disc reaches n - 1 pixels from its centre: the outermost is rim, the next one in is
        // face, and the pixel at n stays black.
        EXPECT_EQ(scene.image.getPixel(500, 150 - n + 1), rimColour) << n;
        EXPECT_EQ(scene.image.getPixel(500 - n + 1, 150), rimColour) << n;
        EXPECT_EQ(scene.image.getPixel(500, 150 - n + 2), faceColour) << n;
        EXPECT_EQ(scene.image.getPixel(500, 150 - n), 0u) << n;
        EXPECT_EQ(scene.image.getPixel(500 + n, 150), 0u) << n;
    }
}

TEST_F(SunsTest, NightDrawsAreTheGlareThenOnePerSun)
{
    struct Case {
        int32_t sunCount, draws;
    };
    // A companion adds three draws before the glare, for size, offset and row, and one for its
    // disc after it: 3 + 1 + 2 = 6.
    for (const Case c : {Case{1, 2}, Case{2, 6}}) {
        SetUp();
        scene.state.sunCount = c.sunCount;
        const uint32_t expected = stateAfter(scene, c.draws);
        drawSuns(scene);
        EXPECT_EQ(scene.random.state, expected) << c.sunCount;
        EXPECT_EQ(scene.noise.poolCursor, 41);
        EXPECT_EQ(scene.state.planetOriginX, 400 - 9 - 60);
    }
}

TEST_F(SunsTest, CompanionStaysRightOfTheSunUnlessItWouldPassTheLastColumn)
{
    struct Case {
        int32_t sunX;
        bool mirrored;
    };
    for (const Case c : {Case{400, false}, Case{630, true}}) {
        // A generator position whose companion disc lies clear of the main sun's.
        bool found = false;
        for (uint32_t seed = 1; seed < 2000 && !found; ++seed) {
            SetUp();
            scene.state.sunCount = 2;
            scene.state.sunX = c.sunX;
            scene.seedRandom(seed);
            const std::vector<int32_t> d = nextDraws(scene, 6);
            const int32_t s = (d[0] & 3) + 4;
            const int32_t off = d[1] % (8 * s) + 2 * s;
            const int32_t y = 150 + d[2] % (4 * s) - 2 * s;
            const int32_t companionN = (s * 100) / (d[4] % 120 + 40);
            const int32_t mainN = (9 * 100) / (d[5] % 120 + 40);
            // Skips discs that touch, where one sun could cover the other's checked pixels. As
            // mainN is at least 5, this also makes off at least 10, so a companion of the sun at
            // 630 would pass column 639 and has to be mirrored.
            if (off <= companionN + mainN + 2 || companionN < 2)
                continue;
            found = true;
            const int32_t x = c.mirrored ? c.sunX - off : c.sunX + off;
            const uint32_t expected = stateAfter(scene, 6);

            drawSuns(scene);

            EXPECT_EQ(scene.random.state, expected);
            EXPECT_EQ(scene.image.getPixel(x, y), faceColour) << "seed " << seed;
            EXPECT_EQ(scene.image.getPixel(x, y - companionN + 1), rimColour) << "seed " << seed;
            EXPECT_EQ(scene.image.getPixel(c.sunX, 150), faceColour);
            if (!c.mirrored) {
                EXPECT_EQ(scene.image.getPixel(c.sunX - off, y), 0u);
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(SunsTest, DayLooksShareOneGlareRadius)
{
    scene.state.isDay = 1;
    const int32_t glare = glareFrom(nextDraws(scene, 1)[0]);
    ASSERT_GE(glare, 75);

    // Look 0: a grey halo of half the glare radius around a white glow of the radius.
    setPool(41, 4);
    const uint32_t expected = stateAfter(scene, 1);
    drawSuns(scene);
    EXPECT_EQ(scene.random.state, expected);
    EXPECT_EQ(scene.noise.poolCursor, 42);
    EXPECT_EQ(scene.image.getPixel(500, 150), 0xFFFFFFu);
    // The two lights add up. Seven pixels out d2 is 49, so a glare of 100 would give 50 from the
    // halo and 60 from the glow.
    EXPECT_EQ(scene.image.at(500 - 7, 150)[0], glowValue(glare / 2, 51, 49) + glowValue(9, 255, 49));
    EXPECT_NE(scene.image.getPixel(500 - glare / 2 + 5, 150), 0u);
    EXPECT_EQ(scene.image.getPixel(500 - glare / 2 - 1, 150), 0u);
    EXPECT_EQ(scene.state.planetOriginX, 400 - 9 - 60);

    // Look 1: one white glow of the whole glare radius.
    SetUp();
    scene.state.isDay = 1;
    setPool(41, 5);
    drawSuns(scene);
    EXPECT_EQ(scene.noise.poolCursor, 42);
    EXPECT_EQ(scene.image.getPixel(500, 150), 0xFFFFFFu);
    EXPECT_NE(scene.image.getPixel(500 - glare + 10, 150), 0u);
    EXPECT_EQ(scene.image.getPixel(500 - glare - 1, 150), 0u);
    // The glow is clipped to the image, not to the sky.
    EXPECT_NE(scene.image.getPixel(500, 150 + glare - 10), 0u);
}

TEST_F(SunsTest, SpeckledSunBrightensWithinSevenRadiiAndAdvancesThePoolFivePerSample)
{
    scene.state.isDay = 1;
    scene.state.sunY = 280; // close to the horizon, so some speckles fall below it
    setPool(40, 0);   // radius 6
    setPool(41, 2);
    fillTestImage(scene, 0x646464);
    const uint32_t expected = stateAfter(scene, 1);

    drawSuns(scene);

    EXPECT_EQ(scene.random.state, expected);
    // 43 is seven radii of 6 plus one, and 12 * (43 * 44 / 2) = 12 * 946 = 11352 samples, which
    // move the cursor on by 56760 to 56802.
    const int64_t samples = 12 * int64_t(43) * 44 / 2;
    EXPECT_EQ(scene.noise.poolCursor, 42 + 5 * samples);
    EXPECT_EQ(scene.image.getPixel(500, 280), 0xFFFFFFu);
    int32_t brightened = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint8_t* p = scene.image.at(x, y);
            if (p[0] == 100)
                continue;
            ++brightened;
            ASSERT_GT(p[0], 100);
            ASSERT_LT(y, 300);
            const int32_t d2 = (x - 500) * (x - 500) + (y - 280) * (y - 280);
            // Flooring may move a sample one pixel further out on each axis.
            ASSERT_LT(d2, 44 * 44) << x << "," << y;
        }
    EXPECT_GT(brightened, 1000);
    EXPECT_EQ(scene.state.planetOriginX, 400 - 6 - 60);
}

TEST_F(SunsTest, SpeckledSunLeavesDarkChannelsAlone)
{
    scene.state.isDay = 1;
    setPool(40, 0);
    setPool(41, 3);
    fillTestImage(scene, 0x060606);
    drawSuns(scene);
    // The square holds the sun's whole reach of 42 pixels, centre included, so light added on top,
    // rather than scaled from the sky below, would show up.
    for (int32_t y = 100; y < 200; ++y)
        for (int32_t x = 450; x < 550; ++x)
            ASSERT_EQ(scene.image.at(x, y)[0], 6);
}

TEST_F(SunsTest, TwoDaySunsTakeTheirLooksInDrawingOrder)
{
    scene.state.isDay = 1;
    scene.state.sunCount = 2;
    setPool(41, 1); // companion: one large glare
    setPool(42, 0); // main sun: halo and sun
    scene.seedRandom(77);
    const std::vector<int32_t> d = nextDraws(scene, 4);
    // By day no disc size is drawn, so two suns use four draws: three to place the companion and
    // one for the shared glare.
    const int32_t s = (d[0] & 3) + 4;
    const int32_t off = d[1] % (8 * s) + 2 * s;
    const int32_t y = 150 + d[2] % (4 * s) - 2 * s;
    const int32_t glare = glareFrom(d[3]);
    // Keeps the companion's glow off the pixel checked at 500 - glare + 10, which lies off + glare
    // - 10 columns from its centre, at least a full glare radius.
    ASSERT_GE(off, 10);
    const uint32_t expected = stateAfter(scene, 4);

    drawSuns(scene);

    EXPECT_EQ(scene.random.state, expected);
    // One entry for the radius and one look per sun: 40, 41 and 42.
    EXPECT_EQ(scene.noise.poolCursor, 43);
    // The companion (right of the sun) has the full glare; the main sun only the
    // half-size halo, which does not reach as far left.
    EXPECT_NE(scene.image.getPixel(500 + off, y + glare - 10), 0u);
    EXPECT_EQ(scene.image.getPixel(500 - glare + 10, 150), 0u);
    EXPECT_NE(scene.image.getPixel(500 - glare / 2 + 5, 150), 0u);
}

} // namespace
