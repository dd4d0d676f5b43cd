#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/rock_field.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t fieldBackground = 0x0AC81E;

struct RockField : SceneTest {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 359, fieldBackground)); // 120 rows below the horizon
        // Red falls, green and blue rise with the index.
        setPaletteRange(scene, 128, 159, [](int32_t i) { return packed({255 - i, i - 100, i}); });
        fillPoolWith(scene, 0);
        scene.seedRandom(77);
    }
    std::set<int32_t> changedColumns(int32_t y)
    {
        std::set<int32_t> columns;
        for (int32_t x = 0; x < scene.width; ++x)
            if (scene.image.getPixel(x, y) != fieldBackground)
                columns.insert(x);
        return columns;
    }
    int changedRows(int32_t y0, int32_t y1)
    {
        int rows = 0;
        for (int32_t y = y0; y <= y1; ++y)
            rows += !changedColumns(y).empty();
        return rows;
    }
};

std::set<int32_t> around(std::vector<int32_t> centres)
{
    std::set<int32_t> s;
    for (int32_t c : centres)
        for (int32_t x = c - 1; x <= c + 1; ++x)
            s.insert(x);
    return s;
}

} // namespace

TEST_F(RockField, ClusterOfSpread20ClosesInByFive)
{
    // o = 3, rowStep 1, t 4: pairs at y + 1 (x -/+ 10) and y + 2 (x -/+ 5). With size
    // ranges of 1 every boulder and satellite is a pebble of three pixels on its row;
    // satellites stand one column outside and one row below.
    drawRockCluster(scene, 300, 200, 1, 1, 20, 128, 159);
    EXPECT_EQ(changedColumns(200), std::set<int32_t>{});
    EXPECT_EQ(changedColumns(201), around({290, 310}));
    EXPECT_EQ(changedColumns(202), around({289, 311, 295, 305}));
    EXPECT_EQ(changedColumns(203), around({294, 306}));
    EXPECT_EQ(changedColumns(204), std::set<int32_t>{});
    // 1 for o; per boulder 3, its pebble's 5, 1 for m = 3 and 3 x (3 + 5) for the satellites.
    EXPECT_EQ(scene.noise.poolCursor, 1 + 4 * (3 + 5 + 1 + 3 * 8));
    EXPECT_EQ(scene.random.state, 77u);
}

TEST_F(RockField, ClustersBelowThePictureStillRead)
{
    struct Case {
        int32_t spread, secondRead, reads;
    };
    const std::vector<Case> cases{
        {20, 0, 1 + 4 * (3 + 1 + 3 * 3)}, // two pair rows, rocks rejected unread
        {68, 0, 1},                       // rowStep 3 is not below o = 3: no row at all
        {5, 0, 2},                        // narrow: a second read, o = 1, no row
        {5, 1, 2 + 2 * (3 + 1 + 3 * 3)},  // narrow, o = 2: one pair row
    };
    for (const Case& c : cases) {
        SetUp();
        scene.noise.pool[1] = c.secondRead;
        drawRockCluster(scene, 300, 600, 40, 40, c.spread, 128, 159);
        EXPECT_EQ(scene.noise.poolCursor, c.reads) << c.spread << "/" << c.secondRead;
        EXPECT_EQ(scene.random.state, 77u);
        EXPECT_EQ(changedRows(0, 479), 0);
    }
}

TEST_F(RockField, ThreeRowsOverOneHundredTwentyGroundRows)
{
    // c = 2: d0 = 30; rows at horizon + 30, + 90 and + 210 (below the picture) with
    // size steps 60, 120 and 240. With a pool of zeros the clusters stand 90, 180 and
    // 360 columns apart, and each paints up to four boulders (two pair rows).
    const uint32_t seed = firstSeedFrom(1, [](int32_t draw) { return (draw & 3) == 0; });
    // Boulders inside the picture per cluster, in order; the first cluster of each row
    // loses its leftmost boulder to the left edge, the third row loses all of them.
    const std::vector<std::vector<int>> painted{{3, 4, 4, 4, 4, 4, 4, 4}, {3, 4, 4, 4}, {0, 0}};
    ReplayGenerator g{seed};
    g.next();
    int32_t lastReseek = 0;
    for (const auto& row : painted)
        for (int boulders : row) {
            lastReseek = g.next();
            for (int i = 0; i < boulders; ++i)
                g.ellipse();
        }

    scene.seedRandom(seed);
    drawRockField(scene);
    EXPECT_EQ(scene.random.state, g.state);
    // The last cluster, below the picture, still made its 2 + 27 + 1 reads after its re-seek:
    // spread 31 gives one pair row of two boulders with three satellites each.
    EXPECT_EQ(scene.noise.poolCursor, (lastReseek & poolMask) + 30);

    // Rocks stand on their rows: the first row's boulders (bases 388, 389) and the
    // second's (446, 447), with their shadows; the ground between stays bare.
    EXPECT_EQ(changedRows(0, 380), 0);
    EXPECT_GE(changedRows(383, 395), 6);
    EXPECT_EQ(changedRows(400, 435), 0);
    EXPECT_GE(changedRows(438, 458), 10);
    EXPECT_EQ(changedRows(462, 479), 0);
}
