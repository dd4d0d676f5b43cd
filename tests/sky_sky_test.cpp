/*
 * Checks the painted sky against draws read ahead from the same random generator. Predictions
 * start from a saved generator state: drawAfter gives the draw at a zero-based position after it,
 * stateAfter the state once that many draws are used. Pixels and the final state are then
 * compared, so one extra or missing draw fails a test even if the picture looks right. The state
 * has to be saved after the set-up and before the painting call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/random.h"
#include "engine/scene.h"
#include "sky/sky.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

class SkyLayerTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestImage(scene));
        fillTestImage(scene, 0);
    }

    // Sets up picture n as the driver does, up to the point where the sky is painted.
    void prepareImage(int32_t n)
    {
        prepareRealScene(scene, n);
        // The driver's two composition draws come before the sky.
        scene.nextRandom();
        scene.nextRandom();
    }

    // The first picture number from `from` on whose set-up satisfies pred.
    template <typename Pred>
    int32_t findImage(int32_t from, Pred pred)
    {
        // Leaves the scene set up for the returned picture, but callers still run prepareImage to
        // move the generator on to where the sky starts. Gives -1 if no number below 32768 fits.
        for (int32_t n = from; n < 32768; ++n) {
            scene.seedRandom(uint32_t(n));
            setupScene(scene);
            if (pred())
                return n;
        }
        return -1;
    }

    // One draw for the tilt and one per pixel, with the horizon row and the last column included.
    // Rows 0 to 300 and columns 0 to 639 make 1 + 301 * 640 = 192641 draws.
    int64_t gradientDraws()
    {
        return 1 + int64_t(scene.state.horizonY - scene.state.yMin + 1) * (scene.state.xMax - scene.state.xMin + 1);
    }
};

TEST_F(SkyLayerTest, NightSkyIsSinglePixelStarsAboveTheHorizonAndLeftOfTheLastColumn)
{
    for (int32_t from : {0, 500, 9000}) {
        const int32_t n = findImage(from, [&] { return scene.state.isDay == 0; });
        ASSERT_GE(n, 0);
        prepareImage(n);
        const uint32_t before = scene.random.state;
        const int32_t cursor = scene.noise.poolCursor;
        const int32_t stars = drawAfter(before, 0) % 50 + 75;

        drawSky(scene);

        // One draw for the count and four per star: column, row and two for the colour. 75 stars
        // use 301 draws.
        EXPECT_EQ(scene.random.state, stateAfter(before, 1 + 4 * stars)) << "image " << n;
        EXPECT_EQ(scene.noise.poolCursor, cursor);
        int32_t lit = 0;
        for (int32_t y = 0; y < scene.image.height; ++y)
            for (int32_t x = 0; x < scene.image.width; ++x) {
                if (scene.image.getPixel(x, y) == 0)
                    continue;
                ++lit;
                EXPECT_LT(y, scene.state.horizonY) << x << "," << y;
                EXPECT_LT(x, scene.state.xMax) << x << "," << y;
            }
        // Stars may coincide or draw black, but only a handful.
        EXPECT_LE(lit, stars);
        EXPECT_GE(lit, stars - 5);
        EXPECT_GE(stars, 75);
        EXPECT_LE(stars, 124);
    }
}

TEST_F(SkyLayerTest, NightStarTakesRedAndGreenFromTheFirstDrawAndBlueFromTheSecond)
{
    scene.state.isDay = 0;
    scene.state.horizonY = 300;
    scene.seedRandom(99);
    const uint32_t before = scene.random.state;
    const int32_t stars = drawAfter(before, 0) % 50 + 75;
    // The last star is never painted over.
    const int64_t last = 1 + 4 * int64_t(stars - 1);
    // Star i starts at draw 1 + 4 * i, so with 75 stars the last one reads draws 297 to 300.
    const int32_t x = drawAfter(before, last) % 639;
    const int32_t y = drawAfter(before, last + 1) % 300;
    const int32_t c1 = drawAfter(before, last + 2);
    const int32_t c2 = drawAfter(before, last + 3);

    drawStars(scene);

    const uint8_t* p = scene.image.at(x, y);
    // Each draw supplies 12 bits, and the pixel's bytes run blue, green, red. With c1 ending in
    // 0xABC and c2 in 0x234, red is 0xAB, green 0xC2 and blue 0x34.
    EXPECT_EQ(p[2], (c1 >> 4) & 0xFF);
    EXPECT_EQ(p[1], ((c1 & 0xF) << 4) | ((c2 >> 8) & 0xF));
    EXPECT_EQ(p[0], c2 & 0xFF);
}

TEST_F(SkyLayerTest, DayStarAveragesItsColourWithTheSkyUnderIt)
{
    scene.state.isDay = 1;
    scene.state.horizonY = 300;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 640; ++x)
            scene.image.putPixel(x, y, 0x205080);
    scene.seedRandom(7);
    const uint32_t before = scene.random.state;
    const int32_t stars = drawAfter(before, 0) % 50 + 75;
    const int64_t last = 1 + 5 * int64_t(stars - 1);
    const int32_t x = drawAfter(before, last) % 639;
    const int32_t y = drawAfter(before, last + 1) % 300;
    const int32_t b = drawAfter(before, last + 2) & 255;
    const int32_t g = drawAfter(before, last + 3) & 255;
    const int32_t r = drawAfter(before, last + 4) & 255;

    drawStars(scene);

    EXPECT_EQ(scene.random.state, stateAfter(before, 1 + 5 * stars));
    const uint8_t* p = scene.image.at(x, y);
    // The last star may land on an earlier one; then it averages with that star.
    bool onEarlierStar = false;
    for (int64_t i = 0; i + 1 < stars; ++i) {
        const int64_t k = 1 + 5 * i;
        if (drawAfter(before, k) % 639 == x && drawAfter(before, k + 1) % 300 == y)
            onEarlierStar = true;
    }
    // The averages below assume untouched sky under the last star, so a seed that puts it on an
    // earlier one cannot be used here.
    ASSERT_FALSE(onEarlierStar);
    EXPECT_EQ(p[0], (b + 0x80) / 2);
    EXPECT_EQ(p[1], (g + 0x50) / 2);
    EXPECT_EQ(p[2], (r + 0x20) / 2);
    // Nothing on the horizon row.
    for (int32_t x2 = 0; x2 < 640; ++x2)
        EXPECT_EQ(scene.image.getPixel(x2, 300), 0u);
}

TEST_F(SkyLayerTest, DaySkyDrawsStarsOnlyWhenItsExtraDrawIsAMultipleOfThree)
{
    bool sawStars = false;
    bool sawNone = false;
    for (int32_t from = 0; from < 200 && !(sawStars && sawNone); ++from) {
        const int32_t n = findImage(from, [&] { return scene.state.isDay == 1; });
        ASSERT_GE(n, 0);
        from = n;
        prepareImage(n);
        const uint32_t before = scene.random.state;
        const int32_t cursor = scene.noise.poolCursor;
        const int64_t gradient = gradientDraws();
        // The draw right after the gradient decides: 0 modulo 3 adds stars, and the next draw is
        // then their count. A sky with 75 stars uses 1 + 1 + 375 = 377 draws on top of the
        // gradient's.
        const int32_t k = drawAfter(before, gradient) % 3;
        int64_t expected = gradient + 1;
        if (k == 0)
            expected += 1 + 5 * int64_t(drawAfter(before, gradient + 1) % 50 + 75);

        drawSky(scene);

        EXPECT_EQ(scene.random.state, stateAfter(before, expected)) << "image " << n;
        EXPECT_EQ(scene.noise.poolCursor, cursor);
        (k == 0 ? sawStars : sawNone) = true;
    }
    EXPECT_TRUE(sawStars);
    EXPECT_TRUE(sawNone);
}

// Palette entry i holds i in each channel, so every pixel tells the index it was
// painted from.
class SkyGradientTest : public SkyLayerTest {
protected:
    // Replaces the base set-up instead of extending it; the scene has its horizon at row 300 and a
    // black image.
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 300, 0));
        setPaletteRange(scene, 0, 255, [](int32_t i) { return uint32_t(i) * 0x010101u; });
    }
    int32_t index(int32_t x, int32_t y) { return scene.image.at(x, y)[0]; }
};

TEST_F(SkyGradientTest, PaintsEveryRowFromTheHorizonUpWithinTheRampAndNothingBelow)
{
    struct Case {
        int32_t hasSun, dither;
    };
    for (const Case c : {Case{0, 1}, Case{0, 4}, Case{1, 1}, Case{1, 4}}) {
        fillTestImage(scene, 0);
        scene.state.hasSun = c.hasSun;
        scene.seedRandom(uint32_t(31 + c.dither));
        const uint32_t before = scene.random.state;
        const int32_t tilt = 8 * c.hasSun + (drawAfter(before, 0) & 3);

        drawSkyGradient(scene, 63, 32, c.dither);

        EXPECT_EQ(scene.random.state, stateAfter(before, gradientDraws()));
        for (int32_t y = 0; y <= 300; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                const uint8_t* p = scene.image.at(x, y);
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
                ASSERT_GE(p[0], 32) << x << "," << y;
                // 61 is the most the ramp can give: the start of 63 - 1 - tilt - dither regains at
                // most the tilt across the row, and the grain adds at most dither - 1.
                ASSERT_LE(p[0], 61) << x << "," << y;
            }
        }
        for (int32_t y = 301; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                ASSERT_EQ(scene.image.getPixel(x, y), 0u);

        // The horizon's left pixel starts at bottom - 1 - tilt - dither, plus grain.
        const int32_t start = 63 - 1 - tilt - c.dither;
        // With tilt 9 and dither 4 the start is 49, and grain of 0 to 3 keeps the pixel within 49
        // to 52.
        EXPECT_GE(index(0, 300), start);
        EXPECT_LT(index(0, 300), start + c.dither);
        // The top row ends just above the top of the ramp.
        EXPECT_GE(index(0, 0), 32);
        EXPECT_LE(index(0, 0), 32 + c.dither);
        // Each row rises from left to right by the tilt's share of ten steps.
        const int32_t colStep = tilt * 256 / 640;
        const int32_t rise = 639 * colStep / 256;
        for (int32_t y : {0, 150, 300}) {
            int32_t left = 0, right = 0;
            for (int32_t x = 0; x < 8; ++x) {
                left += index(x, y);
                right += index(639 - x, y);
            }
            EXPECT_NEAR(double(right - left) / 8, rise, c.dither + 1.0) << "row " << y;
        }
    }
}

TEST_F(SkyGradientTest, GrainOfOneStepKeepsNeighboursWithinOneEntry)
{
    // A dither of 1 leaves no grain, and without a sun the tilt is at most 3, so one column moves
    // the index by 1 / 256 of an entry at most.
    scene.state.hasSun = 0;
    scene.seedRandom(5);
    drawSkyGradient(scene, 63, 32, 1);
    for (int32_t y = 0; y <= 300; ++y)
        for (int32_t x = 1; x < 640; ++x)
            ASSERT_LE(std::abs(index(x, y) - index(x - 1, y)), 1) << x << "," << y;

    scene.seedRandom(5);
    drawSkyGradient(scene, 63, 32, 4);
    int32_t spread = 0;
    for (int32_t x = 1; x < 640; ++x)
        spread = std::max(spread, std::abs(index(x, 150) - index(x - 1, 150)));
    EXPECT_GE(spread, 2);
    // Grain of 0 to 3 differs by at most 3 between neighbours, and the column step can add one
    // more.
    EXPECT_LE(spread, 4);
}

TEST_F(SkyGradientTest, RealDaySkiesUseOnlyEntriesUpToSixtyOne)
{
    for (int32_t from : {0, 1000, 20000}) {
        const int32_t n = findImage(from, [&] { return scene.state.isDay == 1; });
        ASSERT_GE(n, 0);
        prepareImage(n);
        // Gives the ramp's entries their own index as colour, so that index() can read it back.
        // This has to follow prepareImage, which sets the scene up anew.
        for (int i = 32; i < 64; ++i)
            scene.palette.entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        // Paints the gradient alone, because drawSky may add stars, whose colours are not palette
        // indices.
        drawSkyGradient(scene, 63, 32, scene.state.noiseLevel);
        for (int32_t y = scene.state.yMin; y <= scene.state.horizonY; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                ASSERT_GE(index(x, y), 32);
                ASSERT_LE(index(x, y), 61) << "image " << n << " at " << x << "," << y;
            }
    }
}

} // namespace
