#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/crater_field.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t background = 0x646464;

// A seed whose first draw gives the wanted remainder.
uint32_t seedFor(int32_t divisor, int32_t remainder)
{
    return firstSeedFrom(1, [=](int32_t draw) { return draw % divisor == remainder; });
}

struct Craters : SceneTest {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 389, background)); // 90 rows below the horizon
        fillPoolWith(scene, 0);
    }
    // Changed pixels in rows y0..y1 and columns x0..x1.
    int changed(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        return countPixelsOtherThan(scene, background, x0, x1, y0, y1);
    }
};

} // namespace

TEST_F(Craters, TooSmallCratersStopBeforeAnyRead)
{
    struct Case {
        int32_t radius, reads, ellipses;
    };
    const std::array<Case, 4> cases{{{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {-4, 0, 0}}};
    for (const Case& c : cases) {
        SetUp();
        scene.seedRandom(5);
        ReplayGenerator g{5};
        for (int i = 0; i < c.ellipses; ++i)
            g.ellipse();
        drawCrater(scene, c.radius, 300, 420, 0);
        EXPECT_EQ(scene.noise.poolCursor, c.reads) << c.radius;
        EXPECT_EQ(scene.random.state, g.state) << c.radius;
    }
}

TEST_F(Craters, InnerRingAddsAnEllipse)
{
    scene.seedRandom(9);
    ReplayGenerator g{9};
    for (int i = 0; i < 3; ++i)
        g.ellipse();
    drawCrater(scene, 10, 300, 420, 1);
    EXPECT_EQ(scene.noise.poolCursor, 1);
    EXPECT_EQ(scene.random.state, g.state);
    EXPECT_GT(changed(0, 639, 389, 479), 0);
}

TEST_F(Craters, ThreeRowsOverNinetyGroundRows)
{
    // n = 3: B starts at 10 and doubles to 20, 40, 80 for rows at horizon + 0, 13, 53.
    const uint32_t seed = seedFor(3, 0);
    auto& p = scene.noise.pool;
    // Row 0: two craters of radius 3, one per half of the picture.
    p[0] = 2;
    p[1] = 10, p[2] = 20, p[3] = 1, p[4] = 0;  // x 10; 20 mod 20 = 0: radius 3
    p[5] = 10, p[6] = 40, p[7] = 9, p[8] = 1;  // x 319 + 10
    // Row 1: no crater.
    p[9] = 8;
    // Row 2: one crater of radius 79 + 3 = 82 with an inner ring.
    p[10] = 1;
    p[11] = 320, p[12] = 79, p[13] = 16, p[14] = 1;
    p[15] = 99; // never read

    scene.seedRandom(seed);
    ReplayGenerator g{seed};
    g.next();
    for (int i = 0; i < 2 + 2 + 3; ++i)
        g.ellipse();
    drawCraterField(scene);

    EXPECT_EQ(scene.noise.poolCursor, 15);
    EXPECT_EQ(scene.random.state, g.state);

    // Nothing above the horizon, even from the first row's upper halves.
    EXPECT_EQ(changed(0, 639, 0, 388), 0);
    // The first row's craters are 24 pixels to each side and 3 rows below the horizon.
    EXPECT_GT(changed(0, 35, 389, 392), 0);
    EXPECT_GT(changed(304, 354, 389, 392), 0);
    EXPECT_EQ(changed(36, 303, 389, 392), 0);
    EXPECT_EQ(changed(355, 639, 389, 392), 0);
    // Between the first row and the top of the large crater (442 - 41 = 401) lies
    // untouched ground: the empty middle row at 402 left none.
    EXPECT_EQ(changed(0, 639, 393, 399), 0);
    EXPECT_GT(changed(0, 639, 400, 410), 0);
}

TEST_F(Craters, FieldDrawsBeforeItReads)
{
    // A field of five rows whose counts are all 0: one draw, five reads, nothing painted.
    const uint32_t seed = seedFor(3, 2);
    scene.seedRandom(seed);
    ReplayGenerator g{seed};
    g.next();
    drawCraterField(scene);
    EXPECT_EQ(scene.noise.poolCursor, 5);
    EXPECT_EQ(scene.random.state, g.state);
    EXPECT_EQ(changed(0, 639, 0, 479), 0);
}
