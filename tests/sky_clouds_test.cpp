#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "sky/clouds.h"
#include "tests/failing_allocator.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

class Clouds : public SceneTest {
protected:
    // Some tests call this again inside a loop, so it has to restore what a round changes: image,
    // horizon, cursor, seed and pool values.
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 300, 0));
        scene.state.isDay = 1;
        // Both cloud colours white, so coverage reads straight off a black image.
        scene.palette.entries[42] = {255, 255, 255, 0};
        scene.palette.entries[63] = {255, 255, 255, 0};
        scene.noise.poolCursor = 40000; // reads are masked
        // Even lets clouds form, odd means none. The index is masked but the cursor is not, which
        // is why tests expect 40001 or 40002 afterwards.
        scene.noise.pool[40000 & poolMask] = 6;
        scene.noise.pool[40001 & poolMask] = 3;
        scene.seedRandom(12345);
    }

    // On a black image, 0 means that the row was left untouched.
    int maxChannelInRow(int y) const
    {
        int m = 0;
        for (int x = 0; x < 640 * 3; ++x)
            m = std::max(m, int(scene.image.at(0, y)[x]));
        return m;
    }
};

TEST_F(Clouds, NightSkyMakesNoDrawAndPaintsNothing)
{
    scene.state.isDay = 0;
    const auto before = imageBytes(scene);
    drawClouds(scene);
    EXPECT_EQ(scene.random.state, 12345u);
    EXPECT_EQ(scene.noise.poolCursor, 40000);
    EXPECT_EQ(imageBytes(scene), before);
}

TEST_F(Clouds, OddFirstPoolValueMeansNoClouds)
{
    scene.noise.pool[40000 & poolMask] = 7;
    const auto before = imageBytes(scene);
    drawClouds(scene);
    EXPECT_EQ(scene.random.state, 12345u);
    // The value that rules out clouds is still used up, so the cursor moves by one while the
    // generator stays put.
    EXPECT_EQ(scene.noise.poolCursor, 40001);
    EXPECT_EQ(imageBytes(scene), before);
}

TEST_F(Clouds, CloudyDayDrawsMapColourAndZoomAndStaysAboveTheHorizon)
{
    drawClouds(scene);
    EXPECT_EQ(scene.random.state, stateAfter(12345u, 1026 + 2));
    EXPECT_EQ(scene.noise.poolCursor, 40002);
    int lit = 0;
    for (int y = 0; y < scene.state.horizonY - 1; ++y)
        lit += maxChannelInRow(y) > 0;
    EXPECT_GT(lit, 0);
    // With the horizon at 300 the last row that may be painted is 298; row 299 stays black too.
    for (int y = scene.state.horizonY - 1; y < 480; ++y)
        ASSERT_EQ(maxChannelInRow(y), 0) << "row " << y;
}

TEST_F(Clouds, TopRowIsMapRowZeroStretchedOverTheWidth)
{
    // Coloured sky so that the blend is visible in every channel.
    for (int y = 0; y < 480; ++y)
        scene.image.fillSpan(0, 639, y, 0x204060);
    // The second pool value is odd: the darker sky colour.
    scene.palette.entries[42] = {10, 200, 90, 0};
    const uint32_t start = scene.random.state;
    const auto map = makeCloudMap(scene);
    ASSERT_TRUE(map);
    // The first draw after the map picks the colour: white on a multiple of 3, otherwise entry 42.
    const uint32_t colour = drawAfter(start, 1026) % 3 == 0 ? 0xFFFFFFu : scene.palette.colour(42);
    // Making the map above used 1026 draws. Going back to the saved state makes drawClouds build
    // the same map and pick the same colour.
    scene.seedRandom(start);
    drawClouds(scene);

    DibImage expected;
    ASSERT_EQ(expected.create(640, 1), ImageError::none);
    expected.fillSpan(0, 639, 0, 0x204060);
    // The map's first 256 bytes are its row 0. Neither the zoom draw nor the fade enters this
    // expected row.
    expected.blendSpanStretched(0, 0, 640, map.get(), 256, colour);
    EXPECT_EQ(0, std::memcmp(expected.at(0, 0), scene.image.at(0, 0), 640 * 3));
}

TEST_F(Clouds, LowestQuarterFadesToTheHorizon)
{
    const int horizon = scene.state.horizonY;
    const int fadeStart = (3 * horizon) / 4;
    // With the horizon at 300 the fade starts at row 225 and has 74 steps, so the limit falls from
    // 255 at row 225 to 255 / 74 = 3 at row 298.
    const int fadeRows = horizon - fadeStart - 1;
    drawClouds(scene);
    // On black under white clouds a channel never exceeds the coverage.
    for (int y = fadeStart; y < horizon - 1; ++y)
        ASSERT_LE(maxChannelInRow(y), (255 * (horizon - y - 1)) / fadeRows) << "row " << y;
    int brightestAbove = 0;
    for (int y = 0; y < fadeStart; ++y)
        brightestAbove = std::max(brightestAbove, maxChannelInRow(y));
    // The bound works out at 127. Without it, clouds that are faint everywhere would pass the
    // limits above with no fade at all.
    EXPECT_GT(brightestAbove, (255 * (horizon - fadeStart - 1)) / fadeRows / 2);
}

TEST_F(Clouds, SkyOfOneRowOrLessPaintsNothingButStillDraws)
{
    for (int horizon : {0, 1}) {
        SetUp();
        // Set after SetUp, which puts the horizon back to 300.
        scene.state.horizonY = horizon;
        const auto before = imageBytes(scene);
        drawClouds(scene);
        EXPECT_EQ(scene.random.state, stateAfter(12345u, 1026 + 2)) << horizon;
        EXPECT_EQ(scene.noise.poolCursor, 40002);
        EXPECT_EQ(imageBytes(scene), before);
    }
}

TEST_F(Clouds, ShortMemorySkipsTheMapButKeepsTheLaterDraws)
{
    // Each of these sizes is refused in turn, and 65536 is that of the map itself. Whichever
    // fails, makeCloudMap must give up before its first draw.
    for (size_t size : {size_t(256), size_t(16384), size_t(65536)}) {
        SetUp();
        // SetUp does not reset this counter.
        scene.skippedSteps = 0;
        const auto before = imageBytes(scene);
        {
            FailAllocations fail(size);
            EXPECT_FALSE(makeCloudMap(scene)) << size;
            EXPECT_EQ(scene.skippedSteps, 1) << size;
            EXPECT_EQ(scene.random.state, 12345u) << size;
            drawClouds(scene);
            // One skip from the direct call and one from the call inside drawClouds.
            EXPECT_EQ(scene.skippedSteps, 2) << size;
        }
        // The map's 1026 draws are missing, but those for colour and zoom are still made.
        EXPECT_EQ(scene.random.state, stateAfter(12345u, 2)) << size;
        EXPECT_EQ(scene.noise.poolCursor, 40002);
        EXPECT_EQ(imageBytes(scene), before) << size;
    }
}

using CloudMap = SceneTest;

TEST_F(CloudMap, ValuesFollowTheDensityCurveDrawnLast)
{
    for (uint32_t seed : {1u, 777u, 31000u}) {
        scene.seedRandom(seed);
        const auto map = makeCloudMap(scene);
        ASSERT_TRUE(map);
        EXPECT_EQ(scene.random.state, stateAfter(seed, 1026));
        // The map's last two draws shape the curve: the threshold lies in 80..189 and the density
        // in 0..39.
        const int32_t threshold = drawAfter(seed, 1024) % 110 + 80;
        const int32_t density = drawAfter(seed, 1025) % 40;
        uint8_t curve[256];
        buildCloudCurve(threshold, density, curve);
        // Four octaves sum to at most 251, so only curve[0..251] can appear.
        std::vector<bool> reachable(256, false);
        for (int v = 0; v <= 251; ++v)
            reachable[curve[v]] = true;
        int clear = 0;
        for (int i = 0; i < 65536; ++i) {
            ASSERT_TRUE(reachable[map[i]]) << seed << " at " << i;
            clear += map[i] == 0;
        }
        // Sums below the threshold, which is at least 80, turn into clear sky, and each map must
        // contain some.
        EXPECT_GT(clear, 0) << seed;
    }
}

TEST(CloudCurve, BoundsAndSinglePrecisionConstants)
{
    // At threshold 80 and density 0, entry 80 is still 0 and entry 81 is 6. Raising the density to
    // 39 lowers the last entry from 250 to 177.
    const struct {
        int threshold, density, index, value;
    } cases[] = {
        {80, 0, 79, 0},    {80, 0, 80, 0},     {80, 0, 81, 6},    {80, 0, 255, 250},
        {80, 39, 255, 177}, {189, 39, 188, 0}, {189, 39, 189, 0}, {189, 0, 190, 14},
        {189, 39, 251, 172},
        // These differ by one when a constant or the span is kept at another precision.
        {80, 0, 185, 229}, {85, 15, 136, 127}, {95, 20, 191, 179}, {95, 15, 143, 128},
    };
    for (const auto& c : cases) {
        uint8_t curve[256];
        // A filler other than 0 exposes entries the function fails to write.
        std::memset(curve, 0xAA, sizeof curve);
        buildCloudCurve(c.threshold, c.density, curve);
        EXPECT_EQ(curve[c.index], c.value) << c.threshold << "/" << c.density << " at " << c.index;
        for (int i = 0; i < c.threshold; ++i)
            ASSERT_EQ(curve[i], 0);
        // Past the threshold, a higher sum must not give thinner cloud.
        for (int i = c.threshold + 1; i < 256; ++i)
            ASSERT_GE(curve[i], curve[i - 1]);
    }
}

TEST(AddTiled, RepeatsTheSourceAndCutsTheLastTileShort)
{
    // 5 x 3 over a 2 x 2 source: columns 0,1,0,1,0 and rows 0,1,0.
    std::vector<uint8_t> dst(15, 10);
    // The last cell starts at 250 instead of 10, so 251 in the result shows that the final byte is
    // reached and added to.
    dst[14] = 250;
    const uint8_t src[4] = {1, 2, 3, 9};
    addTiled(dst.data(), 5, 3, src, 2, 2);
    EXPECT_EQ(dst, (std::vector<uint8_t>{11, 12, 11, 12, 11, 13, 19, 13, 19, 13, 11, 12, 11, 12, 251}));

    // 7 wide over 3: the row ends with the source's first 7 mod 3 = 1 bytes; sums wrap.
    std::vector<uint8_t> row(7, 200);
    // 200 + 60 = 260 wraps to 4, and 200 + 100 = 300 to 44.
    const uint8_t wide[3] = {5, 60, 100};
    addTiled(row.data(), 7, 1, wide, 3, 1);
    EXPECT_EQ(row, (std::vector<uint8_t>{205, 4, 44, 205, 4, 44, 205}));
}

} // namespace
