/*
 * Checks the scene's random generator, the noise pool filled from it, the sine table and the fast
 * remainder used on draws. Filling the pool advances the generator, while reading the pool moves
 * only a cursor, so the tests watch both. Many of them reseed and replay single draws as the
 * reference for a faster or bulk path.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/scene.h"

using namespace skyvale;
using namespace skyvale::engine;

TEST(Generator, FirstDrawsFollowTheSeed)
{
    Scene scene;
    scene.seedRandom(1);
    // Literal values pin the sequence itself; comparing two runs of the generator would pass with
    // any constants.
    EXPECT_EQ(scene.nextRandom(), 41);
    scene.seedRandom(0);
    EXPECT_EQ(scene.nextRandom(), 38);
}

TEST(Generator, ValuesStayIn15Bits)
{
    Scene scene;
    scene.seedRandom(0xDEADBEEF);
    for (int i = 0; i < 100000; ++i) {
        int32_t v = scene.nextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(NoisePool, FillTakesTheNextDrawsInOrder)
{
    Scene scene;
    scene.seedRandom(1);
    scene.fillNoisePool();
    EXPECT_EQ(scene.noise.pool[0], 41);
    EXPECT_EQ(scene.noise.poolCursor, 0);
    // Must be saved before reseeding: equal states after poolSize single draws show that the fill
    // used exactly that many.
    const uint32_t after = scene.random.state;
    scene.seedRandom(1);
    int32_t last = 0;
    for (int i = 0; i < poolSize; ++i)
        last = scene.nextRandom();
    EXPECT_EQ(scene.random.state, after);
    EXPECT_EQ(scene.noise.pool[poolSize - 1], last);
}

TEST(NoisePool, CursorRunsOnAndReadsWrap)
{
    Scene scene;
    scene.seedRandom(7);
    scene.fillNoisePool();
    // The cursor itself is not wrapped, only the index read from it. After two reads it is 16385,
    // the skip makes it 16390, and 16390 - 16384 = 6 is the entry read next.
    scene.noise.poolCursor = 16383;
    EXPECT_EQ(scene.poolNext(), scene.noise.pool[16383]);
    EXPECT_EQ(scene.noise.poolCursor, 16384);
    EXPECT_EQ(scene.poolNext(), scene.noise.pool[0]);
    scene.poolSkip(5);
    EXPECT_EQ(scene.noise.poolCursor, 16390);
    EXPECT_EQ(scene.poolNext(), scene.noise.pool[6]);
}

TEST(NoisePool, ReseekMakesOneDrawAndStaysInRange)
{
    Scene scene;
    scene.seedRandom(99);
    scene.fillNoisePool();
    for (int i = 0; i < 1000; ++i) {
        uint32_t before = scene.random.state;
        scene.poolReseek();
        ASSERT_GE(scene.noise.poolCursor, 0);
        ASSERT_LE(scene.noise.poolCursor, 16383);
        // Rewinding the state lets nextRandom repeat the draw poolReseek used; its low 14 bits are
        // the new cursor, 0 to 16383.
        scene.random.state = before;
        int32_t expected = scene.nextRandom() & 0x3FFF;
        ASSERT_EQ(scene.noise.poolCursor, expected);
    }
}

TEST(SineTable, Samples)
{
    // A full turn is 2048 steps and 1.0 is 32768. Entry 1 is 100.53, rounded to 101, and entry 511
    // is 32767.85, so the peak value already appears beside the true peak at 512.
    const std::pair<int, int> samples[] = {{0, 0},        {1, 101},     {2, 201},    {3, 302},
                                           {511, 32768},  {512, 32768}, {513, 32768}, {1023, 101},
                                           {1024, 0},     {1025, -101}, {1536, -32768}, {2047, -101}};
    for (auto [i, v] : samples)
        EXPECT_EQ(sineTable.entries[i], v) << "entry " << i;
    EXPECT_EQ(sine(-1), -101);
    EXPECT_EQ(cosine(-512), 0);
    EXPECT_EQ(cosine(0), 32768);
    for (int a = -3000; a < 3000; a += 7)
        ASSERT_EQ(sine(2048 + a), sine(a));
}

// The table is worked out while compiling; every entry must be the one the library's
// sine gives, rounded half away from zero.
TEST(SineTable, EveryEntryMatchesTheLibrarySine)
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 1024; ++i) {
        double v = std::sin(i * 2 * pi / 2048) * 32768;
        // The cast truncates toward zero, so half is added first, with the sign of the value.
        v = v >= 0 ? v + 0.5 : v - 0.5;
        const int32_t entry = static_cast<int32_t>(v);
        ASSERT_EQ(sineTable.entries[size_t(i)], entry) << "entry " << i;
        ASSERT_EQ(sineTable.entries[size_t(i) + 1024], -entry) << "entry " << i + 1024;
    }
}

TEST(Generator, BlockDrawsEqualSingleDraws)
{
    Scene scene;
    for (int n : {0, 1, 7, 8, 9, 11, 12, 640, 16384}) {
        scene.seedRandom(0x1234567u + n);
        // One element more than requested, holding -1, shows a write past the end; no draw is
        // negative, so the marker cannot be mistaken for one.
        std::vector<int32_t> block(size_t(n) + 1, -1);
        scene.nextRandomBlock(block.data(), n);
        const uint32_t after = scene.random.state;
        scene.seedRandom(0x1234567u + n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(block[size_t(i)], scene.nextRandom()) << "n " << n << " at " << i;
        EXPECT_EQ(block[size_t(n)], -1);
        EXPECT_EQ(after, scene.random.state) << n;
    }
}

// The remainder by multiplication, for every draw and every range it is used with; the
// divisors beyond them take the plain remainder.
TEST(GrainDivisor, EqualsTheRemainderForEveryDrawAndRange)
{
    int64_t wrong = 0;
    int32_t firstRange = 0, firstDraw = 0;
    // Counts mismatches and keeps only the first, so that millions of comparisons end in a single
    // assertion.
    auto check = [&](int32_t range) {
        const GrainDivisor divisor(range);
        for (int32_t v = 0; v <= 32767; ++v) {
            if (divisor.remainder(v) != v % range && wrong++ == 0) {
                firstRange = range;
                firstDraw = v;
            }
        }
    };
    for (int32_t range = 1; range <= maxGrainRange; ++range)
        check(range);
    // The remainder takes the sign of the draw, so negative ranges still give results from 0 up:
    // 300 % -256 is 44. Ranges above 32767 return the draw unchanged.
    for (int32_t range : {maxGrainRange + 1, 3000, 32767, 32768, 1 << 20, -1, -256, INT32_MIN})
        check(range);
    EXPECT_EQ(wrong, 0) << "first at " << firstDraw << " % " << firstRange;
}
