/*
 * Checks the code that darkens a disc with warped noise, from the whole painted disc down to a
 * single warped cell. Expected generator states come from replaying the recurrence on a copy, so
 * each must be taken before the call under test advances the scene's generator. Where two runs
 * have to match, the scene is reseeded with the same number before each. Grid coordinates are in
 * 1/256 of a pixel, and one cell covers 16 x 16 pixels, hence 4096 units a side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "planets/surface_texture.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// A failed image check ends SetUp fatally, so the test body is not run on a missing image. The
// cursor starts at 123 rather than 0, so a reset to the start of the pool would show up as well as
// an advance.
class TextureTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestImage(scene));
        seedAndFillPool(scene, 99, 123);
        fillTestImage(scene, 0xFFFFFF);
    }
};

struct SizeCase {
    int32_t radius;
    int32_t cells;
};

TEST_F(TextureTest, DrawCountsFollowTheTextureSize)
{
    // The radii sit on both sides of multiples of 16, because the cell count is the radius divided
    // by 16, rounded up: 16 gives 1, 17 gives 2, and 158 / 16 = 9.875 gives 10.
    const SizeCase cases[] = {{1, 1}, {2, 1}, {16, 1}, {17, 2}, {31, 2}, {32, 2}, {33, 3}, {158, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(textureCells(c.radius), c.cells) << "radius " << c.radius;
        // The noise bytes, then six grids of (cells + 1)^2 points with two draws each.
        const uint32_t expected = stateAfter(scene, 256 * c.cells * c.cells + 12 * (c.cells + 1) * (c.cells + 1));
        // The cursor must stay put: the texture takes its noise from the generator, not from the
        // shared pool.
        const int32_t cursor = scene.noise.poolCursor;
        drawSurfaceTexture(scene, 320, 200, c.radius, 0);
        EXPECT_EQ(scene.random.state, expected) << "radius " << c.radius;
        EXPECT_EQ(scene.noise.poolCursor, cursor) << "radius " << c.radius;
    }
    // Radius 31: 1024 + 108 draws.
    const uint32_t expected = stateAfter(scene, 1024 + 108);
    drawSurfaceTexture(scene, 320, 200, 31, 0);
    EXPECT_EQ(scene.random.state, expected);
}

TEST_F(TextureTest, EmptyDiscDrawsAndPaintsNothing)
{
    // One saved state serves all three radii, as none of them may move the generator.
    const uint32_t state = scene.random.state;
    for (int32_t radius : {0, -1, -40}) {
        drawSurfaceTexture(scene, 320, 200, radius, 0);
        EXPECT_EQ(scene.random.state, state);
    }
    EXPECT_EQ(scene.image.getPixel(320, 200), 0xFFFFFFu);
    EXPECT_FALSE(makeWarpedNoise(scene, 0));
}

TEST_F(TextureTest, DarkensOnlyInsideTheDisc)
{
    for (int32_t radius : {1, 2, 5, 31, 40, 158}) {
        // Back to white for each radius, because a pixel counts as darkened when it is no longer
        // white.
        fillTestImage(scene, 0xFFFFFF);
        const int32_t cx = 320, cy = 240;
        drawSurfaceTexture(scene, cx, cy, radius, 0);
        int32_t darkened = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int32_t dx = x - cx, dy = y - cy;
                const bool changed = scene.image.getPixel(x, y) != 0xFFFFFFu;
                if (changed) {
                    ++darkened;
                    // Within the disc of the given radius (its rim fades out by then).
                    ASSERT_LT(dx * dx + dy * dy, radius * radius) << radius << ": " << x << "," << y;
                }
            }
        // Noise is mostly non-zero: most of the inner disc is darkened.
        const int32_t inner = (radius - 1) * (radius - 1) * 3;
        // The inner area uses 3 for pi, and two thirds of it must be darkened: radius 5 gives 16 *
        // 3 = 48, so at least 32 pixels. Radius 1 has no inner disc, so nothing is required of it.
        EXPECT_GE(darkened, radius == 1 ? 0 : inner * 2 / 3) << radius;
    }
}

TEST_F(TextureTest, ClippedDiscsMakeTheSameDraws)
{
    scene.seedRandom(5);
    drawSurfaceTexture(scene, 320, 240, 60, 0);
    const uint32_t inside = scene.random.state;
    // The same texture shifted against the image's top-left corner.
    std::vector<uint8_t> reference(size_t(scene.image.stride) * scene.image.height);
    // Copied out now because the same image is refilled and painted again below.
    std::memcpy(reference.data(), scene.image.pixels(), reference.size());

    fillTestImage(scene, 0xFFFFFF);
    scene.seedRandom(5);
    drawSurfaceTexture(scene, 20, 10, 60, 0);
    EXPECT_EQ(scene.random.state, inside);
    // Packs the blue, green and red bytes into 0xRRGGBB, the form getPixel returns.
    auto referencePixel = [&](int x, int y) {
        const uint8_t* p = reference.data() + size_t(y) * scene.image.stride + 3 * x;
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    };
    // The centre moved by (-300, -230), so (x, y) here matches (x + 300, y + 230) there. Radius 60
    // around (20, 10) reaches at most column 79 and row 69, so these bounds take in the whole
    // visible part.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(scene.image.getPixel(x, y), referencePixel(x + 300, y + 230)) << x << "," << y;

    // Far outside on either side: still the same draws, nothing painted.
    for (int32_t cx : {-500, 2000}) {
        fillTestImage(scene, 0xFFFFFF);
        scene.seedRandom(5);
        drawSurfaceTexture(scene, cx, 240, 60, 0);
        EXPECT_EQ(scene.random.state, inside);
        // The edge pixels on the centre's row are the ones nearest to the discs on either side.
        EXPECT_EQ(scene.image.getPixel(0, 240), 0xFFFFFFu);
        EXPECT_EQ(scene.image.getPixel(639, 240), 0xFFFFFFu);
    }
}

TEST_F(TextureTest, GridPointsJitterWithinTheirCellsAndPinTheBorder)
{
    WarpGrid grid;
    EXPECT_FALSE(grid.points);
    // 4 x 3 cells have 5 x 4 corner points with two draws each, 40 in all; the pinned border
    // points use up their draws too.
    const uint32_t expected = stateAfter(scene, 2 * 5 * 4);
    ASSERT_EQ(grid.build(scene.random, 4, 3), 0);
    EXPECT_EQ(scene.random.state, expected);
    EXPECT_EQ(grid.cellsX, 4);
    EXPECT_EQ(grid.cellsY, 3);
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 4; ++j) {
            const WarpPoint p = grid.point(i, j);
            if (j == 0) {
                EXPECT_EQ(p.x, 0);
            } else if (j == 4) {
                // 16384 - 256 = 16128 is 63 * 256, the last column of a map 64 pixels wide, so
                // border samples stay inside the source.
                EXPECT_EQ(p.x, 4096 * 4 - 256);
            } else {
                // The offset is a remainder of 0..2651 less 2176, so -2176..475. For column 1 that
                // allows 1920..4571, or about pixels 7.5 to 17.9.
                EXPECT_GE(p.x, 4096 * j - 2176);
                EXPECT_LE(p.x, 4096 * j + 475);
            }
            if (i == 0) {
                EXPECT_EQ(p.y, 0);
            } else if (i == 3) {
                EXPECT_EQ(p.y, 4096 * 3 - 256);
            } else {
                EXPECT_GE(p.y, 4096 * i - 2176);
                EXPECT_LE(p.y, 4096 * i + 475);
            }
        }

    // The first inner point takes the 13th and 14th draws of the build (row 1, column 1).
    scene.seedRandom(7);
    uint32_t saved = scene.random.state;
    // Row 0 has five points and takes 10 draws, and the border point that starts row 1 takes 2
    // more.
    for (int i = 0; i < 12; ++i)
        scene.nextRandom();
    const int32_t a = scene.nextRandom(), b = scene.nextRandom();
    // Rewound so that build meets the very draws just read; x takes the first of the pair and y
    // the second.
    scene.random.state = saved;
    ASSERT_EQ(grid.build(scene.random, 4, 3), 0);
    EXPECT_EQ(grid.point(1, 1).x, a % 2652 + 4096 - 2176);
    EXPECT_EQ(grid.point(1, 1).y, b % 2652 + 4096 - 2176);
}

TEST_F(TextureTest, WarpCellStretchesTheQuadOntoTheBlock)
{
    // Source byte = column + 16 * row on a 16 x 16 map.
    uint8_t source[256];
    for (int i = 0; i < 256; ++i)
        source[i] = uint8_t(i);
    // 3840 is column or row 15, the last of the 16, so an even spread over 16 samples steps by
    // exactly 256, one source pixel.
    const int32_t e = 15 * 256;
    // Rows are 20 bytes apart but only 16 are written; the four spare bytes keep their 0xEE and
    // reveal a write past the cell.
    uint8_t block[16 * 20];

    // The square itself: an exact copy.
    std::memset(block, 0xEE, sizeof block);
    WarpGrid::warpCell(source, 16, block, 20, {0, 0}, {e, 0}, {0, e}, {e, e});
    for (int r = 0; r < 16; ++r)
        for (int n = 0; n < 20; ++n)
            ASSERT_EQ(block[r * 20 + n], n < 16 ? source[r * 16 + n] : 0xEE) << r << "," << n;

    // Corners swapped left to right: a mirror image.
    WarpGrid::warpCell(source, 16, block, 20, {e, 0}, {0, 0}, {e, e}, {0, e});
    for (int r = 0; r < 16; ++r)
        for (int n = 0; n < 16; ++n)
            ASSERT_EQ(block[r * 20 + n], source[r * 16 + 15 - n]) << r << "," << n;

    // All corners on one point: that byte everywhere.
    WarpGrid::warpCell(source, 16, block, 20, {5 * 256, 9 * 256}, {5 * 256, 9 * 256}, {5 * 256, 9 * 256},
                       {5 * 256, 9 * 256});
    for (int r = 0; r < 16; ++r)
        for (int n = 0; n < 16; ++n)
            ASSERT_EQ(block[r * 20 + n], source[9 * 16 + 5]);
}

TEST_F(TextureTest, WarpSamplesEachCellFromItsCornersHull)
{
    // Two 48 x 48 maps holding each byte's own column and row.
    const int32_t side = 48;
    // Each byte names its own position, so a warped byte tells which column or row it was sampled
    // from. The same grid warps both maps, giving the two coordinates of each sample.
    std::vector<uint8_t> columns(side * side), rows(side * side), outColumns(side * side), outRows(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            columns[y * side + x] = uint8_t(x);
            rows[y * side + x] = uint8_t(y);
        }
    WarpGrid grid;
    ASSERT_EQ(grid.build(scene.random, 3, 3), 0);
    grid.warp(columns.data(), side, outColumns.data(), side);
    grid.warp(rows.data(), side, outRows.data(), side);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            const WarpPoint c[4] = {grid.point(i, k), grid.point(i, k + 1), grid.point(i + 1, k),
                                    grid.point(i + 1, k + 1)};
            // Starting values beyond any coordinate, so the first corner replaces them; the shift
            // by 8 drops the fraction and leaves whole pixels.
            int32_t minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
            for (const auto& p : c) {
                minX = std::min(minX, p.x >> 8);
                maxX = std::max(maxX, p.x >> 8);
                minY = std::min(minY, p.y >> 8);
                maxY = std::max(maxY, p.y >> 8);
            }
            for (int r = 0; r < 16; ++r)
                for (int n = 0; n < 16; ++n) {
                    // Cell (1, 2) with r = 3, n = 4 is row 19, column 36, so index 19 * 48 + 36 =
                    // 948.
                    const size_t at = size_t(16 * i + r) * side + 16 * k + n;
                    ASSERT_GE(outColumns[at], minX);
                    ASSERT_LE(outColumns[at], maxX);
                    ASSERT_GE(outRows[at], minY);
                    ASSERT_LE(outRows[at], maxY);
                }
            // The cell's top-left sample is its top-left corner.
            EXPECT_EQ(outColumns[size_t(16 * i) * side + 16 * k], c[0].x >> 8);
            EXPECT_EQ(outRows[size_t(16 * i) * side + 16 * k], c[0].y >> 8);
        }
}

TEST_F(TextureTest, WarpedNoiseIsReproducibleAndSwirled)
{
    scene.seedRandom(31);
    const auto first = makeWarpedNoise(scene, 2);
    const uint32_t after = scene.random.state;
    scene.seedRandom(31);
    const auto second = makeWarpedNoise(scene, 2);
    // Both results must be there before their bytes are compared; 2 cells a side make 32 x 32 of
    // them.
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(scene.random.state, after);
    EXPECT_EQ(std::memcmp(first.get(), second.get(), 32 * 32), 0);

    // Smoothing six times pulls the bytes towards the middle, but they keep varying.
    const auto [lo, hi] = std::minmax_element(first.get(), first.get() + 32 * 32);
    // Equal extremes would mean the smoothing had flattened the noise to a single value.
    EXPECT_LT(*lo, *hi);
    EXPECT_GT(*lo, 0);
    EXPECT_LT(*hi, 255);
}

} // namespace
