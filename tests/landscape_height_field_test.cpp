#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/grey_map.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/height_field.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// A ray's walk into the map one step at a time; the product works out the same depths
// in closed form.
// How far a ray has gone into the map: z in 1/16 map rows, the depth counter, and
// the two map rows the samples blend between.
struct RayDepth {
    int32_t z = 0;
    int32_t dist = 0;
    int32_t row0 = 0;
    int32_t row1 = 1;
};

// One step along the ray: one sub-row, and from the far distance on two. Returns
// true when the ray entered a new map row.
inline bool advanceRay(RayDepth& d)
{
    bool moved = false;
    d.dist += 2;
    d.z += 1;
    if ((d.z & 15) == 0) {
        d.row0 = d.row1;
        d.row1 = (d.row1 + 1) & 63;
        moved = true;
    }
    if (d.dist >= farRayDistance) {
        d.z += 1;
        d.dist += 2;
        if ((d.z & 15) == 0) {
            d.row0 = d.row1;
            d.row1 = (d.row1 + 1) & 63;
            moved = true;
        }
    }
    return moved;
}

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

TEST(HeightFieldSetUp, StepScheduleFollowsTheRayStepping)
{
    // The fast walk splits the ray at nearRaySteps and takes z from raySampleDepth; both
    // must agree with stepping the ray one advance at a time.
    RayDepth d;
    for (int32_t step = 0; step < rayStepCount; ++step) {
        ASSERT_EQ(raySampleDepth(step), d.z) << step;
        ASSERT_EQ(d.row0, (d.z >> 4) & 63) << step;
        advanceRay(d);
        ASSERT_EQ(raySampleDepth(step + 1), d.z) << step;
        ASSERT_EQ(d.z - raySampleDepth(step), step < nearRaySteps ? 1 : 2) << step;
    }
    EXPECT_EQ(nearRaySteps, 599);
    EXPECT_EQ(maxRayDepth, 1201);
}

TEST(HeightFieldSetUp, DepthDivisionsMatchIntegerDivision)
{
    // Numerators at the edges of every quotient step, small and large, up to the
    // largest the reciprocals accept.
    for (int32_t z = 1; z <= maxRayDepth; ++z) {
        const uint32_t zu = uint32_t(z);
        const uint32_t edges[] = {0u, 1u, zu - 1, zu, zu + 1, 2 * zu - 1, 0x7FFFFFFFu, 0x7FFFFFFFu - zu,
                                  (0x7FFFFFFFu / zu) * zu, (0x7FFFFFFFu / zu) * zu - 1, (0x40000000u / zu) * zu - 1};
        for (uint32_t a : edges)
            ASSERT_EQ(divideByDepth(a, z), a / zu) << a << " / " << z;
        for (uint32_t k = 1; k < (1u << 31) / zu; k = k * 3 + 1) {
            ASSERT_EQ(divideByDepth(k * zu - 1, z), k - 1) << k << " " << z;
            ASSERT_EQ(divideByDepth(k * zu, z), k) << k << " " << z;
        }
    }
    // The signed forms truncate toward zero, as / does, over the whole int32 range.
    Generator g{77};
    std::vector<int32_t> numerators = {0, 1, -1, 2, -2, 4095, -4095, 4096, -4096, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int32_t i = 0; i < 400; ++i)
        numerators.push_back(int32_t(uint32_t(g.next()) << 17 ^ uint32_t(g.next()) << 2 ^ uint32_t(g.next())));
    for (int32_t z : {1, 2, 3, 7, 300, 599, 600, 601, 1024, 1199, 1200, 1201}) {
        for (int32_t n : numerators) {
            ASSERT_EQ(divideByTwiceDepth(n, z), int32_t(int64_t(n) / (2 * z))) << n << " " << z;
            ASSERT_EQ(divideByDepthRows(n, z), int32_t(int64_t(n) / (4096 * z))) << n << " " << z;
        }
    }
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

struct HeightField : SceneTest {
    void SetUp() override
    {
        scene.state.horizonY = 360;
        for (int32_t y = 0; y < scene.height; ++y)
            for (int32_t x = 0; x < scene.width; ++x)
                scene.image.putPixel(x, y, y < 360 ? skyMarker : groundGrey);
        scene.noise.poolCursor = 123;
        scene.seedRandom(5);
    }
};

bool isGrey(uint32_t c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == (c >> 16); }

} // namespace

TEST_F(HeightField, TerrainShadesWhatLiesBelowAndDrawsAboveTheGround)
{
    drawHeightField(scene);
    EXPECT_EQ(scene.noise.poolCursor, 123);

    // Below the horizon every pixel is the grey ground shaded: 50 (s = 0) .. 176.
    for (int32_t y = 361; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t c = scene.image.getPixel(x, y);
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
        while (top > 0 && scene.image.getPixel(x, top - 1) != skyMarker)
            --top;
        for (int32_t y = 0; y < top; ++y)
            ASSERT_EQ(scene.image.getPixel(x, y), skyMarker) << x << " " << y;
        for (int32_t y = top; y < 360; ++y) {
            const uint32_t c = scene.image.getPixel(x, y);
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
    while (g.state != scene.random.state && extra <= columnsWithoutSky) {
        g.next();
        ++extra;
    }
    EXPECT_EQ(g.state, scene.random.state);
    EXPECT_LE(extra, columnsWithoutSky);
}

TEST_F(HeightField, TerrainAboveTheGroundTakesTheHorizonColours)
{
    // A horizon row with a colour cast of its own (red = green, no blue): terrain
    // above the horizon shows it shaded (blue stays below red), never the sky above
    // it nor the grey ground below.
    for (int32_t x = 0; x < 640; ++x)
        scene.image.putPixel(x, 360, 0x808000);
    drawHeightField(scene);
    int32_t painted = 0;
    for (int32_t x = 0; x < 640; ++x)
        for (int32_t y = 1; y < 360; ++y) {
            const uint32_t c = scene.image.getPixel(x, y);
            if (scene.image.getPixel(x, y - 1) == skyMarker)
                continue; // sky, or the blended top pixel of the column
            const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
            ASSERT_EQ(r, g) << x << " " << y;
            ASSERT_LT(b, r) << x << " " << y;
            ++painted;
        }
    EXPECT_GT(painted, 1000);
}

namespace {

// The terrain painted the plain way: every step samples the map (reloading the corners
// on a new cell or row), divides, and paints as it goes.
void drawHeightFieldPlainly(Scene& scene)
{
    std::vector<uint8_t> map(4096);
    fillRandomBytes(scene.random, map.data(), 4096);
    for (int32_t k = 0; k < 15; ++k)
        ASSERT_TRUE(smoothWrap(map.data(), 64, 64));
    normalizeRange(map.data(), 4096, 0, 255);

    const int32_t width = scene.width, height = scene.height, horizonY = scene.state.horizonY;
    const HeightFieldView view = heightFieldView(width, height, horizonY);
    std::vector<uint32_t> horizon(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        horizon[x] = scene.image.getPixel(x, horizonY);

    for (int32_t x = 0; x < width; ++x) {
        const int32_t dirX = rayStepX(x, width, view.viewDistance);
        int32_t posX = 0, paintRow = height - 1, sightLine = view.eyeHeight, sightSlope = view.startSlope;
        RayDepth d;
        int32_t cached = -1, a0 = 0, a1 = 0, b0 = 0, b1 = 0, lastZ = 0;
        int64_t lastNum = 0;
        uint32_t topColour = 0;
        for (int32_t step = 0; step < 900; ++step) {
            const int32_t cell = (posX >> 18) & 63, fx = (posX >> 10) & 255, sub = d.z & 15;
            if (cell != cached) {
                a0 = map[d.row0 * 64 + cell];
                a1 = map[d.row0 * 64 + ((cell + 1) & 63)];
                b0 = map[d.row1 * 64 + cell];
                b1 = map[d.row1 * 64 + ((cell + 1) & 63)];
                cached = cell;
            }
            const int32_t top = (a1 - a0) * fx + a0 * 256;
            const int32_t bottom = (b1 - b0) * fx + b0 * 256;
            const int32_t sample = (bottom - top) * (sub * 16) + top * 256;
            posX += dirX;
            if (advanceRay(d))
                cached = -1;
            const int32_t h = sample >> 6;
            if (h > sightLine) {
                sightLine = h;
                sightSlope = (d.z + 2 * (h - view.eyeHeight)) / d.dist;
                int64_t num = int64_t(h - view.eyeHeight) * view.viewDistance;
                int32_t topRow = view.eyeRow - int32_t(num / (int64_t(d.z) * 4096));
                if (topRow < 0) {
                    topRow = 0;
                    num = 0;
                }
                lastNum = num;
                lastZ = d.z;
                if (topRow <= paintRow) {
                    topColour = scene.image.getPixel(x, topRow);
                    for (int32_t y = paintRow; y >= topRow; --y) {
                        uint32_t base;
                        if (y > horizonY) {
                            base = scene.image.getPixel(x, y);
                        } else {
                            int32_t c = x + (scene.nextRandom() % 5) - 3;
                            c = c < 0 ? 0 : (c > width - 1 ? width - 1 : c);
                            base = horizon[c];
                        }
                        scene.image.putPixel(x, y, shadeByHeight(base, (sample >> 16) & 255));
                    }
                }
                paintRow = topRow - 1;
                if (topRow == 0)
                    break;
            }
            if (d.dist >= farRayDistance) {
                posX += dirX;
                sightLine += sightSlope;
            }
            sightLine += sightSlope;
        }
        const int32_t y = paintRow + 1;
        const int64_t num = lastNum < 0 ? -lastNum : lastNum;
        const int32_t Z = (lastZ * 4096) >> 4;
        if (Z <= 0 || y >= height)
            continue;
        const int32_t frac = int32_t((num >> 4) % Z);
        const uint32_t c = scene.image.getPixel(x, y);
        uint32_t blended = 0;
        for (int32_t k = 0; k < 24; k += 8) {
            const int32_t under = int32_t((c >> k) & 0xFF), over = int32_t((topColour >> k) & 0xFF);
            blended |= uint32_t((under * (Z - frac) + over * frac) / Z) << k;
        }
        scene.image.putPixel(x, y, blended);
    }
}

} // namespace

TEST(HeightFieldScenes, SameAsPaintingStepByStep)
{
    // Picture sizes from a small preview (eye so low that terrain can rise above it and
    // the line of sight climbs) through the usual one to tall pictures whose depth
    // products outgrow 32 bits; horizons high, low and at the edges.
    struct Case {
        int32_t width, height, horizonY;
        uint32_t seed;
    };
    std::vector<Case> cases = {
        {640, 480, 360, 1},  {640, 480, 250, 2},  {640, 480, 479, 3},  {640, 480, 20, 4},  {64, 48, 36, 5},
        {33, 25, 12, 6},     {160, 120, 100, 7},  {200, 90, 60, 8},    {1280, 1600, 800, 9}, {96, 400, 380, 10},
        {320, 4320, 2900, 11},
    };
    // And many maps at the usual size, where a ray first sees terrain varies most.
    for (uint32_t seed = 12; seed < 51; ++seed)
        cases.push_back({640, 480, 280 + int32_t(seed * 37 % 120), seed});
    for (const Case& c : cases) {
        // Each size needs a scene of its own; on the heap, the pool alone is 64 KiB.
        const auto owned = std::make_unique<Scene>();
        ASSERT_EQ(owned->create(c.width, c.height), 0);
        Scene& scene = *owned;
        scene.state.horizonY = c.horizonY;
        Generator pattern{c.seed * 7919u};
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                scene.image.putPixel(x, y, uint32_t(pattern.next()) << 9 ^ uint32_t(pattern.next()));
        const std::vector<uint8_t> before(scene.image.pixels(),
                                          scene.image.pixels() + size_t(scene.image.stride) * c.height);

        scene.seedRandom(c.seed);
        drawHeightFieldPlainly(scene);
        const std::vector<uint8_t> expected(scene.image.pixels(), scene.image.pixels() + before.size());
        const uint32_t expectedState = scene.random.state;

        std::copy(before.begin(), before.end(), scene.image.pixels());
        scene.seedRandom(c.seed);
        drawHeightField(scene);
        EXPECT_EQ(scene.random.state, expectedState) << c.width << "x" << c.height << " " << c.horizonY;
        EXPECT_NE(expected, before) << c.width << "x" << c.height << " " << c.horizonY;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), scene.image.pixels()))
            << c.width << "x" << c.height << " " << c.horizonY;
    }
}
