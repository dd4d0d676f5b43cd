#include <gtest/gtest.h>

#include <algorithm>

#include "engine/random.h"
#include "engine/scene.h"
#include "planets/surface_bands.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint8_t grey = 100;

class BandsTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 300, grey * 0x010101u));
        scene.state.bands[2].lastRow = 479; // band 2 covers every row, not just the sky
        scene.seedRandom(4321);
    }
    int32_t changedPixels()
    {
        int32_t n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                n += scene.image.at(x, y)[0] != grey;
        return n;
    }
};

// Parameter values a jittered sweep from start to end visits: quarter turns are stepped over.
int32_t sweepSteps(int32_t start, int32_t end, int32_t step)
{
    int32_t n = 0;
    for (int32_t t = start; t <= end; t += step) {
        if (t % 1024 == 512)
            ++t;
        ++n;
    }
    return n;
}

// Counts the draws of the bands of a planet whose arcs all miss the band's rows (one
// jitter draw per arc step), taking them from the generator as it goes and putting it back.
int32_t bandDrawsOffTheRows(Scene& scene, int32_t radius)
{
    const uint32_t saved = scene.random.state;
    int32_t n = 0;
    auto draw = [&] {
        ++n;
        return scene.nextRandom();
    };
    auto arc = [&](int32_t start, int32_t end, int32_t jitterRadius) {
        const int32_t step = std::max(1, 57 / jitterRadius);
        for (int32_t i = sweepSteps(start, end, step); i > 0; --i)
            draw();
    };
    const int32_t e = radius + 25, limit = (7 * radius) / 8, third = radius / 3;
    for (int32_t h = radius / 16; h < limit;) {
        const int32_t g = ((third * cosine((512 * h) / radius)) >> 15) + 2;
        const int32_t start = h + 3 + draw() % g;
        const int32_t width = std::max(5, draw() % g);
        const int32_t end = start + width;
        const int32_t divisor = (draw() & 1) ? 14999 : 9999;
        for (int32_t d = start; d < end; ++d) {
            if (d >= limit) {
                scene.random.state = saved;
                return n;
            }
            const int32_t strokes = sine(((end - d) * 1024) / width) / divisor + 1;
            for (int32_t s = 0; s < strokes; ++s) {
                const int32_t u = draw() % 40;
                const int32_t jitterRadius = e - draw() % (e / 2);
                draw();
                draw();
                arc(u, 1023 - u, jitterRadius);
                draw();
                draw();
                arc(u + 1024, 2047 - u, jitterRadius);
            }
        }
        h = end;
    }
    scene.random.state = saved;
    return n;
}

TEST_F(BandsTest, ArcsOffTheBandsRowsStillMakeTheirJitterDraws)
{
    // The planet sits low, band 2 covers only the top rows: nothing may be painted.
    scene.state.bands[2].firstRow = 0;
    scene.state.bands[2].lastRow = 10;
    for (int32_t radius : {4, 10, 31, 77, 158}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            scene.seedRandom(seed * 7919u + uint32_t(radius));
            const int32_t draws = bandDrawsOffTheRows(scene, radius);
            const uint32_t expected = stateAfter(scene, draws);
            drawSurfaceBands(scene, 320, 400 + radius / 2, radius, 0);
            EXPECT_EQ(scene.random.state, expected) << "radius " << radius << " seed " << seed;
            EXPECT_GT(draws, 0);
        }
    }
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(BandsTest, StrokesStayOffTheEquatorAndInsideTheDisc)
{
    struct Planet {
        int32_t centerX, centerY, radius;
    };
    for (const Planet p : {Planet{320, 240, 31}, Planet{300, 230, 90}, Planet{320, 240, 158}}) {
        fillTestImage(scene, grey * 0x010101u);
        drawSurfaceBands(scene, p.centerX, p.centerY, p.radius, 0);
        ASSERT_GT(changedPixels(), 50) << p.radius;
        const int32_t limit = (7 * p.radius) / 8;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t v = scene.image.at(x, y)[0];
                if (v == grey)
                    continue;
                const int dx = x - p.centerX, dy = y - p.centerY;
                ASSERT_NE(dy, 0) << "the equator row is never crossed, radius " << p.radius;
                ASSERT_LE(dx * dx + dy * dy, (p.radius - 1) * (p.radius - 1)) << x << "," << y;
                // Bands end short of 7/8 of the radius (plus the row jitter).
                ASSERT_LE(std::abs(dy), limit + 2) << x << "," << y;
                ASSERT_GE(v, uint8_t((grey * 265 + 128) >> 8)) << "brightened by 265/256";
            }
        // Both sides of the equator get bands.
        int above = 0, below = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (scene.image.at(x, y)[0] != grey)
                    (y < p.centerY ? above : below) += 1;
        EXPECT_GT(above, 0);
        EXPECT_GT(below, 0);
    }
}

TEST_F(BandsTest, BandsAreHeldToTheBandsRows)
{
    // A planet straddling the horizon: its lower part lies below band 2's rows.
    scene.state.bands[2].lastRow = 250;
    drawSurfaceBands(scene, 320, 240, 120, 0);
    EXPECT_GT(changedPixels(), 0);
    for (int y = 251; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(scene.image.at(x, y)[0], grey) << x << "," << y;
}

} // namespace
