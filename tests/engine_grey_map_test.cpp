/*
 * Checks the routines that smooth, stretch, enlarge and randomly fill maps of grey bytes, and the
 * border tile made from a scene's random numbers. Small maps with hand-worked results pin the
 * rounding and the wrap at the edges. The random tests replay a seed to compare bytes or to count
 * draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/border_tile.h"
#include "engine/grey_map.h"
#include "engine/scene.h"

using namespace skyvale;
using namespace skyvale::engine;

using Map = std::vector<uint8_t>;

TEST(SmoothWrap, ConstantMapUnchanged)
{
    Map m(7 * 5, 77);
    ASSERT_TRUE(smoothWrap(m.data(), 7, 5));
    EXPECT_EQ(m, Map(7 * 5, 77));
}

TEST(SmoothWrap, SinglePeakSpreadsUpAndLeftWithWrap)
{
    // Each result is the mean of a pixel and its right, lower and lower-right neighbours, so a
    // peak shows up and to the left: 255 / 4 = 63.75, rounded to 64. The peak at 0,0 must reach
    // row and column 63 with its original value, although the map is smoothed in place.
    const struct { int r, c; } peaks[] = {{0, 0}, {10, 20}, {63, 63}};
    for (auto p : peaks) {
        Map m(64 * 64, 0);
        m[p.r * 64 + p.c] = 255;
        ASSERT_TRUE(smoothWrap(m.data(), 64, 64));
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                const bool lit = (r == p.r || r == (p.r + 63) % 64) && (c == p.c || c == (p.c + 63) % 64);
                ASSERT_EQ(m[r * 64 + c], lit ? 64 : 0) << p.r << "," << p.c << " at " << r << "," << c;
            }
    }
}

TEST(SmoothWrap, TwoByTwo)
{
    Map m = {0, 100, 200, 50};
    ASSERT_TRUE(smoothWrap(m.data(), 2, 2));
    EXPECT_EQ(m, Map(4, 88));
}

TEST(NormalizeRange, StretchesAndHandlesFlatMaps)
{
    // 20 maps to 127.5, which is cut to 127, not rounded.
    Map m = {10, 20, 30};
    normalizeRange(m.data(), 3, 0, 255);
    EXPECT_EQ(m, (Map{0, 127, 255}));
    Map flat(9, 42);
    normalizeRange(flat.data(), 9, 0, 255);
    EXPECT_EQ(flat, Map(9, 128));
    Map narrow = {0, 255, 128};
    normalizeRange(narrow.data(), 3, 100, 110);
    EXPECT_EQ(narrow, (Map{100, 110, 105}));
}

TEST(DoubleWrap, Interpolates)
{
    // Source pixels land on even rows and columns. Between them lie means, wrapping at the edge:
    // (100 + 0) / 2 = 50, and 350 / 4 = 87.5 gives 88.
    const Map src = {0, 100, 200, 50};
    Map dst(16, 0);
    doubleWrap(src.data(), 2, 2, dst.data());
    EXPECT_EQ(dst, (Map{0, 50, 100, 50, 100, 88, 75, 88, 200, 125, 50, 125, 100, 88, 75, 88}));
    const Map one = {9};
    Map four(4, 0);
    doubleWrap(one.data(), 1, 1, four.data());
    EXPECT_EQ(four, Map(4, 9));
}

TEST(FillRandomBytes, LowBytesOfDrawsAndNothingForZero)
{
    Scene scene;
    scene.seedRandom(1);
    Map b(3, 0xAA);
    fillRandomBytes(scene.random, b.data(), 0);
    EXPECT_EQ(scene.random.state, 1u);
    EXPECT_EQ(b, Map(3, 0xAA));
    fillRandomBytes(scene.random, b.data(), 3);
    scene.seedRandom(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b[i], scene.nextRandom() & 0xFF);
}

TEST(BorderTile, DrawsAndReadsAndSpansFullRange)
{
    Scene scene;
    scene.seedRandom(4242);
    scene.fillNoisePool();
    scene.noise.poolCursor = 100;
    auto tile = makeBorderTile(scene);
    ASSERT_TRUE(tile);
    const uint32_t after = scene.random.state;
    EXPECT_EQ(scene.noise.poolCursor, 100 + 32 * 64);
    scene.seedRandom(4242);
    // Replays the 16384 draws of the pool fill plus the tile's own 32.
    for (int i = 0; i < 16384 + 32; ++i)
        scene.nextRandom();
    EXPECT_EQ(scene.random.state, after);
    int lo = 255, hi = 0;
    for (int i = 0; i < 4096; ++i) {
        lo = std::min<int>(lo, tile[i]);
        hi = std::max<int>(hi, tile[i]);
    }
    // normalised to 0..255 before one last softening pass
    EXPECT_LT(lo, 40);
    EXPECT_GT(hi, 200);
}
