#include <gtest/gtest.h>

#include <cstdint>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "landscape/height_field.h"

namespace {

struct Generator {
    uint32_t state;
    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    }
};

} // namespace

TEST(HeightFieldSetUp, ViewForHorizon360)
{
    const HeightFieldView v = heightFieldView(640, 480, 360);
    EXPECT_EQ(v.eyeRow, 300);
    EXPECT_EQ(v.eyeHeight, 179 * 4096);
    EXPECT_EQ(v.viewDistance, 480);
    EXPECT_EQ(v.startSlope, -1527);

    struct Case {
        int32_t column, step;
    };
    const Case cases[] = {{0, -5461}, {1, -5444}, {320, 0}, {639, 5444}};
    for (const Case& c : cases)
        EXPECT_EQ(rayStepX(c.column, 640, v.viewDistance), c.step) << c.column;
}

TEST(HeightFieldSetUp, RayDoublesItsStepFromThe600thOn)
{
    RayDepth d;
    for (int32_t step = 1; step <= 900; ++step) {
        const int32_t z = d.z, row0 = d.row0;
        const bool moved = advanceRay(d);
        EXPECT_EQ(d.z - z, step < 600 ? 1 : 2) << step;
        EXPECT_EQ(d.dist, 2 * d.z) << step;
        EXPECT_EQ(d.row0, (d.z >> 4) & 63) << step;
        EXPECT_EQ(d.row1, (d.row0 + 1) & 63) << step;
        EXPECT_EQ(moved, d.row0 != row0) << step;
    }
    EXPECT_EQ(d.z, 1201);
}

TEST(HeightFieldSetUp, ShadingByMapValue)
{
    struct Case {
        uint32_t colour;
        int32_t s;
        uint32_t shaded;
    };
    const Case cases[] = {
        {0x12C8FF, 128, 0x12C8FF}, // unchanged
        {0xC8FF01, 0, 0x647F00},   // halved
        {0x00FF64, 255, 0x7EFFB0}, // 127/256 of the way to white
        {0x808080, 64, 0x606060},  // (128 * 192) >> 8
        {0x000000, 129, 0x000000}, // (255 * 1) >> 8 adds nothing yet
        {0x000000, 130, 0x010101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shadeByHeight(c.colour, c.s), c.shaded) << c.s;
}

namespace {

constexpr uint32_t skyMarker = 0x0000FF;
constexpr uint32_t groundGrey = 0x646464;

struct HeightField : ::testing::Test {
    static void SetUpTestSuite() { initSceneBuffers(640, 480); }
    static void TearDownTestSuite() { freeSceneBuffers(); }
    void SetUp() override
    {
        scene.horizonY = 360;
        for (int32_t y = 0; y < sceneHeight; ++y)
            for (int32_t x = 0; x < sceneWidth; ++x)
                sceneImage.putPixel(x, y, y < 360 ? skyMarker : groundGrey);
        noisePool.poolCursor = 123;
        seedRandom(5);
    }
};

bool isGrey(uint32_t c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == (c >> 16); }

} // namespace

TEST_F(HeightField, TerrainShadesWhatLiesBelowAndDrawsAboveTheGround)
{
    drawHeightField();
    EXPECT_EQ(noisePool.poolCursor, 123);

    // Below the horizon every pixel is the grey ground shaded: 50 (s = 0) .. 176.
    for (int32_t y = 361; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t c = sceneImage.getPixel(x, y);
            ASSERT_TRUE(isGrey(c)) << x << " " << y;
            ASSERT_GE(c & 0xFF, 50u);
            ASSERT_LE(c & 0xFF, 176u);
        }

    // Above it the terrain takes the (grey) horizon colours; painted rows run
    // unbroken from a column's top down. A blended top pixel never equals the
    // marker, since its blue stays below 255.
    int32_t paintedAbove = 0, columnsWithSky = 0, columnsWithoutSky = 0;
    for (int32_t x = 0; x < 640; ++x) {
        int32_t top = 360;
        while (top > 0 && sceneImage.getPixel(x, top - 1) != skyMarker)
            --top;
        for (int32_t y = 0; y < top; ++y)
            ASSERT_EQ(sceneImage.getPixel(x, y), skyMarker) << x << " " << y;
        for (int32_t y = top; y < 360; ++y) {
            const uint32_t c = sceneImage.getPixel(x, y);
            ASSERT_EQ(c >> 16, (c >> 8) & 0xFF) << x << " " << y;
            if (y > top) {
                ASSERT_TRUE(isGrey(c)) << x << " " << y;
            }
        }
        if (top < 360) {
            paintedAbove += 360 - top + 1; // the horizon row too
            ++columnsWithSky;
        } else {
            ++columnsWithoutSky;
        }
    }
    EXPECT_GT(columnsWithSky, 320);

    // The map's 4096 draws, then one per painted pixel at or above the horizon row;
    // a column that stops on the horizon row itself may or may not have painted it.
    Generator g{5};
    for (int32_t i = 0; i < 4096 + paintedAbove; ++i)
        g.next();
    int32_t extra = 0;
    while (g.state != randomGenerator.state && extra <= columnsWithoutSky) {
        g.next();
        ++extra;
    }
    EXPECT_EQ(g.state, randomGenerator.state);
    EXPECT_LE(extra, columnsWithoutSky);
}

TEST_F(HeightField, TerrainAboveTheGroundTakesTheHorizonColours)
{
    // A horizon row with a colour cast of its own (red = green, no blue): terrain
    // above the horizon shows it shaded (blue stays below red), never the sky above
    // it nor the grey ground below.
    for (int32_t x = 0; x < 640; ++x)
        sceneImage.putPixel(x, 360, 0x808000);
    drawHeightField();
    int32_t painted = 0;
    for (int32_t x = 0; x < 640; ++x)
        for (int32_t y = 1; y < 360; ++y) {
            const uint32_t c = sceneImage.getPixel(x, y);
            if (sceneImage.getPixel(x, y - 1) == skyMarker)
                continue; // sky, or the blended top pixel of the column
            const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
            ASSERT_EQ(r, g) << x << " " << y;
            ASSERT_LT(b, r) << x << " " << y;
            ++painted;
        }
    EXPECT_GT(painted, 1000);
}
