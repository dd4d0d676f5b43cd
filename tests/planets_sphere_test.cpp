#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/random.h"
#include "engine/scene.h"
#include "planets/sphere.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// A hand-made scene: the whole 640 x 480 image usable above row 300, a night sky
// without a sun, a filled noise pool and a chosen palette.
class SphereTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 300, 0));
        scene.state.isDay = 0;
        scene.state.noiseLevel = 2;
        scene.state.hasSun = 0;
        seedAndFillPool(scene, 1234, 77);
        // Entry i holds i in its blue byte, so a pixel tells the index it was painted from.
        setPaletteRange(scene, 0, 255, [](int32_t i) { return uint32_t(i); });
    }

    void setPalette(uint32_t rgb)
    {
        setPaletteRange(scene, 0, 255, [rgb](int32_t) { return rgb; });
    }
    uint8_t blue(int x, int y) { return scene.image.at(x, y)[0]; }
};

struct DiscCase {
    int32_t radius;
    int32_t poolReads;
};

TEST_F(SphereTest, PoolReadsOfWholeDiscs)
{
    // Radius 2 has one-column equatorial runs; only its centre row's polar run is read.
    const DiscCase cases[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 3}, {5, 69}, {10, 305}};
    for (const auto& c : cases) {
        for (int32_t terminator : {0, 70}) {
            const int32_t cursor = scene.noise.poolCursor;
            const uint32_t state = scene.random.state;
            shadeSphere(scene, 320, 150, c.radius, 64, 95, terminator, 5);
            EXPECT_EQ(scene.noise.poolCursor - cursor, c.poolReads) << "radius " << c.radius;
            // At night the backdrop is black and costs no draw.
            EXPECT_EQ(scene.random.state, state) << "radius " << c.radius;
        }
    }
}

TEST_F(SphereTest, RadiusOneIsTheBandsMiddleColourAndZeroPaintsNothing)
{
    shadeSphere(scene, 10, 20, 0, 64, 95, 0, 5);
    shadeSphere(scene, 11, 21, -1, 64, 95, 0, 5);
    EXPECT_EQ(scene.image.getPixel(10, 20), 0u);
    EXPECT_EQ(scene.image.getPixel(11, 21), 0u);

    shadeSphere(scene, 10, 20, 1, 64, 95, 0, 5);
    EXPECT_EQ(blue(10, 20), 79);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) {
                EXPECT_EQ(scene.image.getPixel(10 + dx, 20 + dy), 0u);
            }
    // On or below the horizon even the single pixel is left alone.
    shadeSphere(scene, 10, 300, 1, 64, 95, 0, 5);
    EXPECT_EQ(scene.image.getPixel(10, 300), 0u);
}

TEST_F(SphereTest, RadiusFiveRimShowsTheWalksCoverage)
{
    // One colour everywhere, so only the rim weights shape the pixels on black.
    setPalette(0xFFFFFF);
    shadeSphere(scene, 100, 100, 5, 64, 95, 0, 5);
    auto once = [](int coverage) { return (255 * 2 * coverage) >> 8; };
    auto twice = [&](int coverage) {
        const int w = 2 * coverage;
        return (once(coverage) * (256 - w) + 255 * w) >> 8;
    };
    // Walk steps (X, Y, coverage): (0,4,128), (1,4,113), (2,4,71), (3,3,99).
    EXPECT_EQ(blue(100, 96), 255);
    EXPECT_EQ(blue(100, 104), 255);
    EXPECT_EQ(blue(99, 96), once(113));
    EXPECT_EQ(blue(101, 104), once(113));
    EXPECT_EQ(blue(98, 96), once(71));
    EXPECT_EQ(blue(102, 104), once(71));
    EXPECT_EQ(blue(96, 99), once(113)); // the mirrored step (4, 1)
    EXPECT_EQ(blue(104, 102), once(71));
    // The 45-degree point is reached by both mirrored calls.
    EXPECT_EQ(blue(97, 97), twice(99));
    EXPECT_EQ(blue(103, 103), twice(99));
    // Nothing beyond the rim.
    EXPECT_EQ(blue(100, 95), 0);
    EXPECT_EQ(blue(95, 100), 0);
    EXPECT_EQ(blue(97, 96), 0);
}

TEST_F(SphereTest, DayTerminatorDrawsPerPixelAndPerUnlitRimPixel)
{
    // A terminator above the whole ramp leaves every pixel unlit: each span pixel
    // and each rim pixel of a usable row takes one backdrop draw. For radius 5 the
    // rim calls visit 2 + 2 + 2 + 2 (top/bottom) and 1 + 2 + 2 + 2 rows, two pixels each.
    scene.state.isDay = 1;
    const int32_t cursor = scene.noise.poolCursor;
    const uint32_t expected = stateAfter(scene, 69 + 2 * (8 + 7));
    shadeSphere(scene, 320, 150, 5, 64, 95, 200, 5);
    EXPECT_EQ(scene.noise.poolCursor - cursor, 69);
    EXPECT_EQ(scene.random.state, expected);
    // Every pixel shows the sky's ramp.
    for (int y = 146; y <= 154; ++y)
        for (int x = 316; x <= 324; ++x)
            if ((x - 320) * (x - 320) + (y - 150) * (y - 150) <= 16) {
                EXPECT_GE(blue(x, y), 32) << x << "," << y;
                EXPECT_LE(blue(x, y), 56) << x << "," << y;
            }

    // At night the same disc is black inside and draws nothing.
    scene.state.isDay = 0;
    fillTestImage(scene, 0xFFFFFF);
    const uint32_t state = scene.random.state;
    shadeSphere(scene, 320, 150, 5, 64, 95, 200, 5);
    EXPECT_EQ(scene.random.state, state);
    EXPECT_EQ(scene.image.getPixel(320, 150), 0u);
    EXPECT_EQ(scene.image.getPixel(318, 149), 0u);
}

TEST_F(SphereTest, NothingOnOrBelowTheHorizon)
{
    for (int32_t isDay : {0, 1}) {
        scene.state.isDay = isDay;
        fillTestImage(scene, 0x123456);
        shadeSphere(scene, 200, 305, 20, 64, 95, 75, 5);
        for (int y = 300; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(scene.image.getPixel(x, y), 0x123456u) << x << "," << y;
        // The upper part is painted.
        EXPECT_NE(scene.image.getPixel(200, 299), 0x123456u);
        EXPECT_NE(scene.image.getPixel(200, 290), 0x123456u);
        EXPECT_EQ(scene.image.getPixel(200, 285), 0x123456u);
    }
}

TEST_F(SphereTest, ClippedRunsKeepTheirRamp)
{
    // A zero pool leaves the ramp without grain, so each pixel shows its ramp index.
    scene.noise.pool.fill(0);
    shadeSpan(scene, 10, 110, 20, 64, 95, 0, 5);
    uint8_t unclipped[640];
    for (int x = 0; x < 640; ++x)
        unclipped[x] = blue(x, 20);

    struct Clip {
        int32_t xMin, xMax;
    };
    for (const Clip clip : {Clip{60, 639}, Clip{0, 47}, Clip{33, 90}}) {
        std::memset(scene.image.at(0, 21), 0, 640 * 3);
        scene.state.xMin = clip.xMin;
        scene.state.xMax = clip.xMax;
        const int32_t cursor = scene.noise.poolCursor;
        shadeSpan(scene, 10, 110, 21, 64, 95, 0, 5);
        const int32_t first = std::max(10, clip.xMin), last = std::min(110, clip.xMax);
        EXPECT_EQ(scene.noise.poolCursor - cursor, last - first + 1);
        for (int x = 0; x < 640; ++x) {
            if (x < first || x > last) {
                ASSERT_EQ(blue(x, 21), 0) << x;
            } else {
                ASSERT_LE(std::abs(blue(x, 21) - unclipped[x]), 1) << x;
            }
        }
    }

    // Clipped away entirely, or down to one column: one read per pixel left.
    scene.state.xMin = 200;
    scene.state.xMax = 639;
    int32_t cursor = scene.noise.poolCursor;
    shadeSpan(scene, 10, 110, 22, 64, 95, 0, 5);
    EXPECT_EQ(scene.noise.poolCursor, cursor);
    shadeSpan(scene, 10, 200, 22, 64, 95, 0, 5);
    EXPECT_EQ(scene.noise.poolCursor - cursor, 1);
    EXPECT_EQ(blue(200, 22), 95); // the run's right end
}

TEST_F(SphereTest, OneColumnRunIsMiddleColourLitAndReadsNothing)
{
    scene.state.isDay = 1;
    const int32_t cursor = scene.noise.poolCursor;
    const uint32_t state = scene.random.state;
    shadeSpan(scene, 50, 50, 10, 64, 95, 200, 5);
    EXPECT_EQ(blue(50, 10), 79);
    EXPECT_EQ(scene.noise.poolCursor, cursor);
    EXPECT_EQ(scene.random.state, state);
    // A run given backwards paints nothing.
    shadeSpan(scene, 60, 55, 10, 64, 95, 0, 5);
    for (int x = 55; x <= 60; ++x)
        EXPECT_EQ(blue(x, 10), 0);
    EXPECT_EQ(scene.noise.poolCursor, cursor);
}

TEST_F(SphereTest, TerminatorFadesInOverTheFirstLitPixels)
{
    // A quarter index per column and no grain: indices 64..95 over 124 columns,
    // the terminator at 80, the backdrop black at night.
    scene.noise.pool.fill(0);
    setPalette(0xFFFFFF);
    scene.palette.entries[0] = {0, 0, 0, 0};
    shadeSpan(scene, 100, 224, 30, 64, 95, 80, 5);
    const int firstLit = 100 + 4 * (80 - 64);
    for (int x = 100; x < firstLit; ++x)
        ASSERT_EQ(blue(x, 30), 0) << x;
    auto mixed = [](int weight) { return (255 * weight) / 128; };
    // Index 80 with divisors 3, 2, 1, 1; index 81 at weight 112; from 82 on the full colour.
    const int expected[] = {mixed(18), mixed(28), mixed(56), mixed(56), mixed(112), mixed(112),
                            mixed(112), mixed(112), 255, 255};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(blue(firstLit + i, 30), expected[i]) << i;
    EXPECT_EQ(blue(224, 30), 255);
}

TEST_F(SphereTest, EdgePixelsBlendedTwiceAtTheAxes)
{
    setPalette(0xFFFFFF);
    const int once = (255 * 128) >> 8;
    const int twice = (once * 128 + 255 * 128) >> 8;
    // Without a terminator the centre row (dy 0) is visited twice, left and right.
    shadeEdgePixels(scene, 3, 0, 100, 50, 70, 90, 0, 64);
    EXPECT_EQ(blue(97, 50), twice);
    EXPECT_EQ(blue(103, 50), twice);
    // With one, the top and bottom centre pixels (dx 0) take the left and the right blend.
    shadeEdgePixels(scene, 0, 3, 200, 50, 90, 90, 70, 64);
    EXPECT_EQ(blue(200, 47), twice);
    EXPECT_EQ(blue(200, 53), twice);
    // With one and dy 0 the single row is visited once.
    shadeEdgePixels(scene, 3, 0, 300, 50, 90, 90, 70, 64);
    EXPECT_EQ(blue(297, 50), once);
    EXPECT_EQ(blue(303, 50), once);
    // Coverage is held to 0..128.
    shadeEdgePixels(scene, 2, 2, 400, 50, 90, 90, 0, 500);
    EXPECT_EQ(blue(398, 48), 255);
    shadeEdgePixels(scene, 2, 2, 400, 60, 90, 90, 0, -5);
    EXPECT_EQ(blue(398, 58), 0);
}

TEST_F(SphereTest, EdgePixelsDrawForUnlitRimEvenWhenTheColumnIsClipped)
{
    scene.state.isDay = 1;
    // Left column -3 is outside the image: the draw is made, the pixel not touched.
    const uint32_t expected = stateAfter(scene, 2);
    shadeEdgePixels(scene, 5, 0, 2, 40, 70, 70, 80, 128);
    EXPECT_EQ(scene.random.state, expected);
    EXPECT_GE(blue(7, 40), 32);
    // A row above yMin is not usable: no draw.
    scene.state.yMin = 45;
    const uint32_t state = scene.random.state;
    shadeEdgePixels(scene, 5, 2, 50, 42, 70, 70, 80, 128);
    EXPECT_EQ(scene.random.state, stateAfter(scene, 0));
    EXPECT_EQ(scene.random.state, state);
    // Only the lit side of the rim near the terminator fades: right index = terminator.
    scene.state.isDay = 0;
    scene.state.yMin = 0;
    setPalette(0xFFFFFF);
    shadeEdgePixels(scene, 5, 0, 100, 60, 90, 80, 80, 96);
    EXPECT_EQ(blue(95, 60), 255 * 192 >> 8);
    EXPECT_EQ(blue(105, 60), 255 * (2 * ((1 * 96) / 3)) >> 8);
}

TEST_F(SphereTest, BackdropIndexFollowsTheSkyRamp)
{
    EXPECT_EQ(backdropIndex(scene, 100), 0); // night: black, no draw
    scene.state.isDay = 1;
    scene.state.noiseLevel = 1;
    scene.state.horizonY = 299;
    // The top row is always 32; grain may lift a negative value to 0 before the offset.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(backdropIndex(scene, 0), 32);
    // Row 200: 96 * 200 / 300 = 64, less a grain of 0..3, over 4: 48 or (truncated) 47.
    const uint32_t saved = scene.random.state;
    const int32_t v = scene.nextRandom() % 4;
    scene.random.state = saved;
    EXPECT_EQ(backdropIndex(scene, 200), v == 0 ? 48 : 47);
    for (int row = 0; row < 299; row += 7) {
        const int32_t b = backdropIndex(scene, row);
        EXPECT_GE(b, 32);
        EXPECT_LE(b, 56);
    }
}

TEST_F(SphereTest, BlendPaletteEntriesTruncatesTowardZero)
{
    scene.palette.entries[10] = {200, 0, 30, 0};
    scene.palette.entries[11] = {101, 255, 30, 0};
    EXPECT_EQ(blendPaletteEntries(scene, 10, 11, 0), scene.palette.colour(10));
    EXPECT_EQ(blendPaletteEntries(scene, 10, 11, 128), scene.palette.colour(11));
    // Blue: 200 + (-99 * 64) / 128 = 200 - 49; green: 127; red unchanged.
    EXPECT_EQ(blendPaletteEntries(scene, 10, 11, 64), (30u << 16) | (127u << 8) | 151u);
}

TEST_F(SphereTest, RealPictureBodyStaysInsideTheSky)
{
    for (int32_t number : {3, 4242, 30001}) {
        scene.seedRandom(uint32_t(number));
        setupScene(scene);
        fillTestImage(scene, 0);
        // A moon's band, which every picture fills.
        const int32_t terminator = scene.state.hasSun ? scene.state.sunRadius + 96 : 0;
        shadeSphere(scene, 500, scene.state.horizonY - 20, 80, 96, 127, terminator, 5);
        for (int y = scene.state.horizonY; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(scene.image.getPixel(x, y), 0u) << number << ": " << x << "," << y;
        // The lit right side is not black.
        EXPECT_NE(scene.image.getPixel(570, scene.state.horizonY - 20), 0u) << number;
    }
}

} // namespace
