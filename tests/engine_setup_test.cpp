/*
 * Checks how a picture number, used as the random seed, becomes a scene: horizon, sun, planet
 * origin, palette and row bands. Three pictures are compared with fixed values, and a sweep over
 * many numbers checks ranges and how many random draws and pool reads the setup makes. Those
 * counts matter because later steps continue from the same generator and cursor, so one extra draw
 * would change what follows. The last test checks the palette ramps alone.
 */
#include <gtest/gtest.h>

#include "driver/scene_driver.h"
#include "engine/scene.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb entry(const Scene& scene, int i)
{
    // Palette entries are stored blue, green, red, so the indices run backwards to give red first.
    return {scene.palette.entries[i][2], scene.palette.entries[i][1], scene.palette.entries[i][0]};
}

// GoogleTest finds this by argument-dependent lookup and prints colours with it when a comparison
// fails, so it must stay in the same namespace as Rgb.
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

struct Setup : SceneTest {
    Composition prepare(int32_t n)
    {
        scene.seedRandom(uint32_t(n));
        setupScene(scene);
        // Taken between the two calls, so that the tests see where setupScene left the cursor,
        // whatever drawComposition does to it.
        cursor = scene.noise.poolCursor;
        return drawComposition(scene);
    }
    int32_t cursor = 0;
};

} // namespace

TEST_F(Setup, Picture12345)
{
    const Composition c = prepare(12345);
    const SceneState& s = scene.state;
    EXPECT_EQ(s.planetRadiusLimit, 159);
    EXPECT_EQ(s.landKind, LandKind::lake);
    EXPECT_EQ(s.horizonY, 354);
    EXPECT_EQ(s.giantPlanet, 1);
    EXPECT_EQ(s.isDay, 1);
    EXPECT_EQ(s.noiseLevel, 1);
    EXPECT_EQ(s.hasSun, 1);
    EXPECT_EQ(s.sunRadius, 22);
    EXPECT_EQ(s.sunCount, 2);
    EXPECT_EQ(s.lightAngle, 37);
    EXPECT_EQ(s.sunX, 601);
    EXPECT_EQ(s.sunY, 209);
    EXPECT_EQ(s.planetOriginX, 601);
    EXPECT_EQ(s.planetOriginY, 241);
    EXPECT_EQ(cursor, 26);
    EXPECT_EQ(c.d, 0);
    EXPECT_EQ(c.e, 0);
    EXPECT_EQ(entry(scene, 16), (Rgb{216, 156, 176}));
    EXPECT_EQ(entry(scene, 31), (Rgb{239, 235, 231}));
    EXPECT_EQ(entry(scene, 32), (Rgb{60, 40, 84}));
    EXPECT_EQ(entry(scene, 63), (Rgb{243, 147, 163}));
    for (int i = 64; i <= 95; ++i)
        EXPECT_EQ(entry(scene, i), (Rgb{0, 0, 0})) << i;
    EXPECT_EQ(entry(scene, 96), (Rgb{24, 20, 24}));
    EXPECT_EQ(entry(scene, 127), (Rgb{239, 239, 243}));
    EXPECT_EQ(entry(scene, 128), (Rgb{76, 12, 36}));
    EXPECT_EQ(entry(scene, 159), (Rgb{231, 155, 211}));
    for (int i = 0; i < 7; ++i) {
        // Bands 0 to 3 cover the rows down to the horizon and 4 to 6 those from it to the bottom;
        // both groups include row 354.
        EXPECT_EQ(s.bands[i].firstRow, i < 4 ? 0 : 354) << i;
        EXPECT_EQ(s.bands[i].lastRow, i < 4 ? 354 : 479) << i;
    }
    EXPECT_EQ(s.bands[0].firstIndex, 16);
    EXPECT_EQ(s.bands[2].lastIndex, 63);
    EXPECT_EQ(s.bands[5].lastIndex, 159);
    EXPECT_EQ(s.bands[6].lastIndex, 191);
}

TEST_F(Setup, Picture32767)
{
    const Composition c = prepare(32767);
    const SceneState& s = scene.state;
    const int32_t got[] = {static_cast<int32_t>(s.landKind), s.horizonY, s.giantPlanet, s.isDay, s.noiseLevel, s.hasSun, s.sunRadius,
                           s.sunCount, s.lightAngle, s.sunX, s.sunY, s.planetOriginX, s.planetOriginY, cursor,
                           c.d, c.e};
    // In the same order as got, so a failure's "value 3" is isDay. A field added to one list must
    // be added to the other at the same place.
    const int32_t want[] = {0, 344, 0, 0, 4, 1, 18, 2, -13, 613, 162, 613, 152, 31, 2, 1};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(got[i], want[i]) << "value " << i;
    const std::pair<int, Rgb> entries[] = {
        {16, {172, 180, 220}}, {31, {247, 251, 247}}, {32, {12, 16, 12}},    {63, {203, 183, 143}},
        {64, {16, 40, 44}},    {95, {111, 223, 115}}, {96, {20, 28, 20}},    {127, {171, 227, 219}},
        {128, {72, 88, 104}},  {159, {183, 111, 127}}};
    for (auto [i, rgb] : entries)
        EXPECT_EQ(entry(scene, i), rgb) << "entry " << i;
    for (int i : {0, 15, 160, 255})
        EXPECT_EQ(entry(scene, i), (Rgb{0, 0, 0})) << i;
}

TEST_F(Setup, Picture0HasNoSun)
{
    const Composition c = prepare(0);
    EXPECT_EQ(scene.state.landKind, LandKind::terrain);
    EXPECT_EQ(scene.state.horizonY, 349);
    EXPECT_EQ(scene.state.hasSun, 0);
    // Without a sun, sunX is 639, which the sweep below also expects of each sunless picture it
    // visits.
    EXPECT_EQ(scene.state.sunX, 639);
    EXPECT_EQ(scene.state.sunY, 174);
    EXPECT_EQ(scene.state.lightAngle, -63);
    EXPECT_EQ(scene.state.planetOriginY, 68);
    EXPECT_EQ(c.d, 2);
    EXPECT_EQ(c.e, 1);
}

TEST_F(Setup, DrawCountsAndRangesOverManyPictures)
{
    for (int32_t n = 0; n < 32768; n += 97) {
        scene.seedRandom(uint32_t(n));
        setupScene(scene);
        const uint32_t after = scene.random.state;
        const SceneState& s = scene.state;
        // 16384 draws fill the noise pool; the setup makes 16 more with a giant planet and 18
        // without.
        const int draws = 16384 + (s.giantPlanet ? 16 : 18);
        scene.seedRandom(uint32_t(n));
        for (int i = 0; i < draws; ++i)
            scene.nextRandom();
        ASSERT_EQ(scene.random.state, after) << n;
        // Pool reads depend on two choices. Picture 12345 has a giant planet and a lake, 25 + 1 =
        // 26; picture 32767 has neither, so 31.
        ASSERT_EQ(scene.noise.poolCursor, (s.giantPlanet ? 25 : 31) + (s.landKind == LandKind::lake ? 1 : 0)) << n;
        if (s.landKind == LandKind::lake) {
            ASSERT_GE(s.horizonY, 239);
            ASSERT_LE(s.horizonY, 378);
        } else {
            ASSERT_GE(s.horizonY, 287);
            ASSERT_LE(s.horizonY, 402);
        }
        if (s.hasSun) {
            ASSERT_GE(s.lightAngle, -85);
            ASSERT_LE(s.lightAngle, 84);
        } else {
            ASSERT_GE(s.lightAngle, -170);
            ASSERT_LE(s.lightAngle, 170);
            ASSERT_EQ(s.sunX, 639);
        }
        // A second sun needs a radius above 16, as in the pictures above with 22 and 18.
        if (s.sunRadius <= 16) {
            ASSERT_EQ(s.sunCount, 1);
        }
        ASSERT_GE(s.planetOriginX, 576);
    }
}

TEST(BuildRamp, EndsAndTruncatedStep)
{
    Scene scene;
    // Starting from black makes the later check on entry 64 show that the ramp stops at its last
    // index.
    for (auto& e : scene.palette.entries)
        e = {0, 0, 0, 0};
    // Colours are given as 0xRRGGBB with channels up to 63, and are scaled by 4. Red runs from 60
    // towards 244 in 31 steps of 184 / 31, about 5.94. The step keeps a fraction but is truncated,
    // so the sum ends just under 244 and is stored as 243.
    buildRamp(scene.palette, 32, 63, 15u << 16, 61u << 16);
    EXPECT_EQ(scene.palette.entries[32][2], 60);
    EXPECT_EQ(scene.palette.entries[63][2], 243);
    EXPECT_EQ(scene.palette.entries[63][3], 0);
    EXPECT_EQ(scene.palette.entries[64][2], 0);
    buildRamp(scene.palette, 96, 127, 0x3F0000, 0x000010); // falling channel ends exactly at 4 x B
    EXPECT_EQ(scene.palette.entries[96][2], 252);
    EXPECT_EQ(scene.palette.entries[127][2], 0);
    EXPECT_EQ(scene.palette.entries[127][0], 63); // rising: 4 x B - 1 after the truncated steps
}
