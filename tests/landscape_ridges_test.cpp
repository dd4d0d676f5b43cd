#include <gtest/gtest.h>

#include <cstdint>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/ridges.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t ridgesBackground = 0x102030;

uint32_t ridgesGroundColour(int32_t index) { return (uint32_t(index) << 16) | (uint32_t(255 - index) << 8) | 9u; }

// With every pool value the same, the walk and the raggedness are fixed: value v
// picks F = v mod 3 + 2 and G = v mod 3, and every column of layer i steps by
// (v mod o) - i sub-rows.
struct Ridges : SceneTest {
    void SetUp() override
    {
        ASSERT_TRUE(prepareTestScene(scene, 360, ridgesBackground));
        setPaletteRange(scene, 128, 159, ridgesGroundColour);
        scene.noise.poolCursor = 0;
        scene.seedRandom(2024);
    }
    int32_t topChangedRow(int32_t x)
    {
        for (int32_t y = 0; y < scene.height; ++y)
            if (scene.image.getPixel(x, y) != ridgesBackground)
                return y;
        return -1;
    }
    int32_t deepestChangedRow()
    {
        for (int32_t y = scene.height - 1; y >= 0; --y)
            for (int32_t x = 0; x < scene.width; ++x)
                if (scene.image.getPixel(x, y) != ridgesBackground)
                    return y;
        return -1;
    }
};

} // namespace

TEST_F(Ridges, SetUpFromTheFirstTwoReads)
{
    struct Case {
        int32_t ground, first, second, grain;
        RidgeSetup expected; // F, H, J, G, L
    };
    const Case cases[] = {
        {119, 2, 1, 2, {4, 7, 139, 1, 356}},  // base line H + G - 4 = 4 rows above
        {119, 0, 2, 4, {2, 29, 137, 2, 333}},
        {119, 1, 0, 1, {3, 13, 136, 0, 351}},
        {16, 0, 0, 3, {2, 4, 136, 0, 360}},   // base line on the horizon
    };
    for (const Case& c : cases) {
        scene.state.yMax = scene.state.horizonY + c.ground;
        const RidgeSetup s = ridgeSetup(scene, c.first, c.second, c.grain);
        EXPECT_EQ(s.layersWanted, c.expected.layersWanted);
        EXPECT_EQ(s.depth, c.expected.depth);
        EXPECT_EQ(s.crestIndex, c.expected.crestIndex);
        EXPECT_EQ(s.subRowBits, c.expected.subRowBits);
        EXPECT_EQ(s.baseLine, c.expected.baseLine);
        // The first layer's foot lies 2..4 rows below the horizon.
        EXPECT_EQ(s.baseLine + s.depth, scene.state.horizonY - s.subRowBits + 4);
    }
}

TEST_F(Ridges, LayerCountAndDepths)
{
    // Pool value 2: F = 4, G = 2, H = 119 / 16 = 7, L = 355; the feet lie at 362, 376,
    // 404 and 460, and layer i's body reaches R + i - 1 - 2.
    struct Case {
        int32_t value, maxLayers, layers, deepestRow;
    };
    const Case cases[] = {
        {2, 2, 2, 376 + 1 - 2},     // still F = 4's depth, not F = 2's
        {2, 32767, 4, 460 + 3 - 2}, // seven eighths of the ground
        {2, 3, 3, 404 + 2 - 2},
        {0, 32767, 2, -2},          // F = 2; depth not checked
        {1, 32767, 3, -2},          // F = 3
    };
    for (const Case& c : cases) {
        SetUp();
        scene.noise.pool.fill(c.value);
        drawRidges(scene, 155, 132, 3, c.maxLayers);
        ReplayGenerator g{2024};
        for (int32_t i = 0; i < c.layers * 640; ++i)
            g.next();
        EXPECT_EQ(scene.random.state, g.state) << c.value << " " << c.maxLayers;
        if (c.deepestRow != -2) {
            EXPECT_EQ(deepestChangedRow(), c.deepestRow) << c.maxLayers;
        }
    }
}

TEST_F(Ridges, NoLayersWantedReadsOnlyTheSetUp)
{
    scene.noise.pool.fill(2);
    drawRidges(scene, 155, 132, 3, 0);
    EXPECT_EQ(scene.noise.poolCursor, 2);
    EXPECT_EQ(scene.random.state, 2024u);
    EXPECT_EQ(deepestChangedRow(), -1);
}

TEST_F(Ridges, FirstColumnOfTheFirstLayer)
{
    // Pool value 2 and grain 3: J = 140, Q = 15, E = 4, L = 355, T = 362. The first
    // column has frac 3; the walk steps +1 and the base line above the horizon adds
    // 1, so the next crest is row 356. The soft edge h = 42 runs one row further than
    // the crests (not the last layer) with weights 62, 146, 230; no crest band; the
    // body covers rows 358..360 (R + 0 - 2) at J + ((n - 2) >> 8), n = (y - L) * 548.
    for (int32_t maxLayers : {2, 32767}) {
        SetUp();
        scene.noise.pool.fill(2);
        drawRidges(scene, 155, 132, 3, maxLayers);
        EXPECT_EQ(scene.image.getPixel(0, 354), ridgesBackground);
        EXPECT_EQ(scene.image.getPixel(0, 355), mixed(ridgesBackground, ridgesGroundColour(140), 62));
        EXPECT_EQ(scene.image.getPixel(0, 356), mixed(ridgesBackground, ridgesGroundColour(142), 146));
        EXPECT_EQ(scene.image.getPixel(0, 357), mixed(ridgesBackground, ridgesGroundColour(144), 230));
        EXPECT_EQ(scene.image.getPixel(0, 358), ridgesGroundColour(146));
        EXPECT_EQ(scene.image.getPixel(0, 359), ridgesGroundColour(148));
        EXPECT_EQ(scene.image.getPixel(0, 360), ridgesGroundColour(150));
        EXPECT_EQ(scene.image.getPixel(0, 361), ridgesBackground); // the second layer starts at 362
    }
}

TEST_F(Ridges, BaseLineAboveTheHorizonRaisesTheFirstStep)
{
    struct Case {
        int32_t value, ground, firstTop, secondTop;
    };
    const Case cases[] = {
        // F = 3, G = 1, H = 13: L = 350 lies above the horizon; the first step is
        // 0 + 1 sub-rows: acc 705 -> 706, so column 1's crest is 353, not 352.
        {1, 119, 350, 353},
        // F = 2, G = 0, H = 4: L is the horizon row, no bonus: acc 365 -> 364, and
        // column 1's crest 364 is still on the layer (a bonus would put it below R).
        {0, 16, 360, 364},
    };
    for (const Case& c : cases) {
        SetUp();
        scene.state.yMax = scene.state.horizonY + c.ground;
        scene.noise.pool.fill(c.value);
        drawRidges(scene, 155, 132, 2, 1);
        EXPECT_EQ(topChangedRow(0), c.firstTop) << c.value;
        EXPECT_EQ(topChangedRow(1), c.secondTop) << c.value;
    }
}

TEST_F(Ridges, ColumnBelowItsLayerOnlyWalks)
{
    // One layer (F = 4, G = 2) sinking a row every four columns: the last columns
    // lie below R = 362 and make just the re-seek and the walk's read.
    scene.noise.pool.fill(2);
    drawRidges(scene, 155, 132, 3, 1);
    ReplayGenerator g{2024};
    int32_t last = 0;
    for (int32_t i = 0; i < 640; ++i)
        last = g.next();
    EXPECT_EQ(scene.random.state, g.state);
    EXPECT_EQ(scene.noise.poolCursor, (last & poolMask) + 1);
    EXPECT_EQ(topChangedRow(639), -1);
    EXPECT_EQ(deepestChangedRow(), 362);
}

TEST_F(Ridges, ShallowGroundStaysAboveItsLastRow)
{
    // Nine ground rows cannot hold four layers (H would be 0): the layers still
    // paint, and nothing lands below yMax.
    for (int32_t value : {0, 1, 2}) {
        SetUp();
        scene.state.horizonY = 440;
        scene.state.yMax = 449;
        scene.noise.pool.fill(value);
        drawRidges(scene, 155, 132, 2, 32767);
        EXPECT_GE(deepestChangedRow(), 440) << value;
        EXPECT_LE(deepestChangedRow(), 449) << value;
    }
}
