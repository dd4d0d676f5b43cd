#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/random.h"
#include "engine/scene.h"
#include "landscape/river.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t riverBackground = 0x0AC81E; // far from any river colour

// The river's colour mixed onto `under`.
Pixel mixed(Pixel under, int weight) { return ::mixed(under, split(riverColour), weight); }

int speckle(int32_t draw, int channel)
{
    const int v = ((draw % 30 + 85) * channel + 50) / 100;
    return v > 255 ? 255 : v;
}

// What one interior pixel becomes, drawing from g as the span does.
Pixel interior(ReplayGenerator& g)
{
    const Pixel river = split(riverColour);
    if ((g.next() & 3) != 0)
        return river;
    const int r = speckle(g.next(), river.r);
    const int gr = speckle(g.next(), river.g);
    const int b = speckle(g.next(), river.b);
    return {r, gr, b};
}

struct River : SceneTest {
    void SetUp() override { ASSERT_TRUE(prepareTestScene(scene, 360, riverBackground)); }
    int changedInRow(int32_t y, int32_t* first = nullptr, int32_t* last = nullptr)
    {
        int count = 0;
        for (int32_t x = 0; x < scene.width; ++x) {
            if (pixelAt(scene, x, y) != split(riverBackground)) {
                if (count == 0 && first)
                    *first = x;
                if (last)
                    *last = x;
                ++count;
            }
        }
        return count;
    }
};

} // namespace

TEST(RiverFrequency, SinglePrecisionSteps)
{
    struct Case {
        int32_t draw;
        double expected;
    };
    const std::array<Case, 5> cases{{{0, 3.0}, {1, 3.0199999809265137}, {50, 4.0}, {99, 4.980000019073486},
                                     {32767, 4.340000152587891}}};
    for (const Case& c : cases)
        EXPECT_EQ(double(riverFrequency(c.draw)), c.expected) << c.draw;
}

TEST(CubicCurveTest, EndsAtItsFirstAndLastControlValues)
{
    CubicCurve depth;
    depth.setControlPoints(360.0f, 399.0f, 439.0f, 479.0f);
    EXPECT_EQ(depth.evaluate(0.0f), 360.0);
    EXPECT_EQ(depth.evaluate(1.0f), 479.0);
    EXPECT_EQ(depth.a, -1.0f);
    EXPECT_EQ(depth.b, 3.0f);
    EXPECT_EQ(depth.c, 117.0f);
    EXPECT_EQ(depth.d, 360.0f);
}

TEST(CubicCurveTest, CoefficientsAreFormedInDoubleAndStoredInSingle)
{
    // 3 x 16777215 needs 26 bits: single-precision intermediates would lose the 1 in a.
    CubicCurve curve;
    curve.setControlPoints(0.0f, 16777215.0f, 16777215.0f, 1.0f);
    EXPECT_EQ(curve.a, 1.0f);
    EXPECT_EQ(curve.b, -50331644.0f);
    EXPECT_EQ(curve.c, 50331644.0f);
    EXPECT_EQ(curve.evaluate(1.0f), 1.0);
}

TEST(CubicCurveTest, EvaluatesInDoublePrecision)
{
    CubicCurve line;
    line.setControlPoints(0.0f, 1.0f, 2.0f, 3.0f); // 3t
    const float t = 0.1f;
    EXPECT_EQ(line.evaluate(t), 3.0 * double(t));
    EXPECT_NE(line.evaluate(t), double(3.0f * t));
}

TEST_F(River, SpanWidthsAndSoftEnds)
{
    // Expected weights of each pixel from the left end; -1 marks an interior pixel.
    struct Case {
        int32_t width;
        std::vector<std::vector<int>> weights; // per pixel, the mixes in order
    };
    const std::vector<Case> cases{
        {1, {{0, 0}}},
        {5, {{0}, {85}, {170, 170}, {85}, {0}}},
        {6, {{0}, {85}, {170}, {170}, {85}, {0}}},
        {7, {{0}, {85}, {170}, {-1}, {170}, {85}, {0}}},
        {10, {{0}, {85}, {170}, {-1}, {-1}, {-1}, {-1}, {170}, {85}, {0}}},
    };
    for (const Case& c : cases) {
        SetUp();
        scene.seedRandom(777);
        ReplayGenerator g{777};
        drawRiverSpan(scene, 100, 200, c.width, riverColour);
        const int32_t left = 100 - (c.width >> 1);
        // Interior pixels draw in order from left to right.
        std::vector<Pixel> expected(c.weights.size());
        for (size_t i = 0; i < c.weights.size(); ++i) {
            if (c.weights[i][0] < 0) {
                expected[i] = interior(g);
                continue;
            }
            Pixel p = split(riverBackground);
            for (int w : c.weights[i])
                p = mixed(p, w);
            expected[i] = p;
        }
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(pixelAt(scene, left + int32_t(i), 200), expected[i]) << "width " << c.width << " pixel " << i;
        EXPECT_EQ(pixelAt(scene, left - 1, 200), split(riverBackground)) << c.width;
        EXPECT_EQ(pixelAt(scene, left + c.width, 200), split(riverBackground)) << c.width;
        EXPECT_EQ(changedInRow(199) + changedInRow(201), 0);
        EXPECT_EQ(scene.random.state, g.state) << "width " << c.width;
    }
}

TEST_F(River, SpeckleScalesChannels)
{
    // 85 % and 114 % of the river's blue, rounded to nearest.
    EXPECT_EQ(speckle(0, 192), 163);
    EXPECT_EQ(speckle(29, 192), 219);
    // A span wide enough to hold speckles: every interior pixel is the river colour or
    // a speckle within 85 % .. 114 % per channel.
    scene.seedRandom(99);
    drawRiverSpan(scene, 320, 100, 300, riverColour);
    const Pixel river = split(riverColour);
    int speckled = 0;
    for (int32_t x = 320 - 150 + 3; x <= 320 + 149 - 3; ++x) {
        const Pixel p = pixelAt(scene, x, 100);
        if (p != river)
            ++speckled;
        EXPECT_GE(p.r * 100, river.r * 85 - 50) << x;
        EXPECT_LE(p.r * 100, river.r * 114 + 50) << x;
        EXPECT_GE(p.b * 100, river.b * 85 - 50) << x;
        EXPECT_LE(p.b * 100, river.b * 114 + 50) << x;
    }
    EXPECT_GT(speckled, 30);
    EXPECT_LT(speckled, 120);
}

TEST_F(River, SpanClipsToThePicture)
{
    // Left end off the picture: the soft ends outside are skipped, the interior is
    // clamped to column 0 and draws only for the pixels it stores.
    scene.seedRandom(5);
    ReplayGenerator g{5};
    drawRiverSpan(scene, 2, 50, 20, riverColour); // columns -8 .. 11
    for (int32_t x = 0; x <= 8; ++x)
        EXPECT_EQ(pixelAt(scene, x, 50), interior(g)) << x;
    EXPECT_EQ(pixelAt(scene, 9, 50), mixed(split(riverBackground), 170));
    EXPECT_EQ(pixelAt(scene, 10, 50), mixed(split(riverBackground), 85));
    EXPECT_EQ(pixelAt(scene, 11, 50), split(riverBackground));
    EXPECT_EQ(scene.random.state, g.state);

    // Rows outside the picture paint nothing and draw nothing.
    SetUp();
    scene.seedRandom(5);
    drawRiverSpan(scene, 300, -1, 50, riverColour);
    drawRiverSpan(scene, 300, 480, 50, riverColour);
    EXPECT_EQ(scene.random.state, 5u);
    // A span wholly right of the picture keeps its draws to none.
    drawRiverSpan(scene, 700, 10, 50, riverColour);
    EXPECT_EQ(scene.random.state, 5u);
    EXPECT_EQ(changedInRow(10), 0);
}

TEST_F(River, OneSpanPerRowFromHorizonToBottom)
{
    const uint32_t seed = 4242;
    scene.seedRandom(seed);
    drawRiver(scene);

    // The course's first control value comes from the third draw.
    ReplayGenerator h{seed};
    h.next();
    h.next();
    const int32_t start = h.next() % 640;

    for (int32_t y = 0; y < 360; ++y)
        ASSERT_EQ(changedInRow(y), 0) << y;

    // The horizon row holds a span of width 40 centred on the course's first value,
    // whose outermost pixels are mixed with weight 0.
    int32_t first = 0, last = 0;
    EXPECT_EQ(changedInRow(360, &first, &last), 38);
    EXPECT_EQ(first, start - 20 + 1);
    EXPECT_EQ(last, start + 19 - 1);

    // Every ground row has one span, widening from 40 to 106 pixels; replaying the
    // generator over the interiors found reproduces every draw the river made.
    ReplayGenerator replay{seed};
    for (int i = 0; i < 8; ++i)
        replay.next();
    int previous = 0;
    for (int32_t y = 360; y <= 479; ++y) {
        first = last = -1;
        const int changed = changedInRow(y, &first, &last);
        ASSERT_GT(first, 0) << "span clipped at row " << y << ": pick another seed";
        ASSERT_LT(last, 639) << "span clipped at row " << y << ": pick another seed";
        EXPECT_EQ(last - first + 1, changed) << y;
        EXPECT_GE(changed, previous) << y;
        previous = changed;
        for (int i = 0; i < changed - 4; ++i)
            interior(replay);
        if (y == 360)
            replay.next(); // the meander frequency
    }
    EXPECT_EQ(changedInRow(479), 104);
    EXPECT_EQ(scene.random.state, replay.state);
}
