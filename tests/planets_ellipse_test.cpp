#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "planets/ellipse.h"

namespace {

constexpr uint8_t grey = 100;

// A uniformly grey 640 x 480 image; band 2 covers every row, band 3 rows 100..300.
class EllipseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sceneImage.pixels) {
            ASSERT_EQ(initSceneBuffers(640, 480), 0);
        }
        std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
        scene.xMin = 0;
        scene.xMax = 639;
        scene.yMin = 0;
        scene.yMax = 479;
        scene.bands[2].firstRow = 0;
        scene.bands[2].lastRow = 479;
        scene.bands[3].firstRow = 100;
        scene.bands[3].lastRow = 300;
        seedRandom(99);
    }

    // Generator state after n more draws, counted on a copy.
    static uint32_t stateAfter(int32_t n)
    {
        const uint32_t saved = randomGenerator.state;
        for (int32_t i = 0; i < n; ++i)
            nextRandom();
        const uint32_t result = randomGenerator.state;
        randomGenerator.state = saved;
        return result;
    }
    // The next draw, without taking it.
    static int32_t peek(int32_t ahead = 0)
    {
        const uint32_t saved = randomGenerator.state;
        int32_t v = 0;
        for (int32_t i = 0; i <= ahead; ++i)
            v = nextRandom();
        randomGenerator.state = saved;
        return v;
    }
    // Seeds the generator so that brightenEllipse picks the outline (0) or filled (1) form.
    static void seedForForm(int32_t form)
    {
        for (uint32_t s = 1;; ++s) {
            seedRandom(s);
            if ((peek() & 1) == form)
                return;
        }
    }
    static std::set<std::pair<int, int>> changedPixels()
    {
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (sceneImage.at(x, y)[0] != grey)
                    changed.insert({x, y});
        return changed;
    }
    static int changedInRow(int y)
    {
        int n = 0;
        for (int x = 0; x < 640; ++x)
            n += sceneImage.at(x, y)[0] != grey;
        return n;
    }
    static uint8_t scaled(int32_t factor) { return uint8_t((grey * factor + 128) >> 8); }
};

TEST_F(EllipseTest, ExactArcStepFollowsTheXHalfAxis)
{
    // A tall ellipse puts each sampled angle on its own row near t = 0.
    struct StepCase {
        int32_t radiusX;
        int32_t step;
    };
    for (const StepCase c : {StepCase{10, 5}, StepCase{20, 2}, StepCase{29, 1}, StepCase{57, 1}, StepCase{100, 1}}) {
        std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
        const uint32_t state = randomGenerator.state;
        brightenEllipseArc(300, 100, c.radiusX, 2000, 0, 0, 20, 2, 0, 0, 0, 32767);
        EXPECT_EQ(randomGenerator.state, state) << "exact arcs make no draw";

        std::set<std::pair<int, int>> expected;
        for (int32_t t = 0; t <= 20; t += c.step)
            expected.insert({300 + ((c.radiusX * cosine(t)) >> 15), 100 + ((2000 * sine(t)) >> 15)});
        EXPECT_EQ(changedPixels(), expected) << "radiusX " << c.radiusX;
        for (const auto& [x, y] : expected)
            EXPECT_EQ(sceneImage.at(x, y)[0], scaled(260));
    }
}

TEST_F(EllipseTest, ArcStartsFromThePreviousPointAtTheOrigin)
{
    // At t = 1024 the point lies radiusX to the left of the centre on its row.
    brightenEllipseArc(10, 0, 10, 10, 0, 1024, 1024, 2, 0, 0, 0, 32767);
    EXPECT_TRUE(changedPixels().empty());
    brightenEllipseArc(11, 0, 10, 10, 0, 1024, 1024, 2, 0, 0, 0, 32767);
    EXPECT_EQ(changedPixels(), (std::set<std::pair<int, int>>{{1, 0}}));
}

TEST_F(EllipseTest, ArcNeverRestsOnAQuarterTurn)
{
    // A sweep of 512..512 visits 513, whose point lies one column left of the centre.
    brightenEllipseArc(200, 200, 10, 30, 0, 512, 512, 2, 0, 0, 0, 32767);
    EXPECT_EQ(changedPixels(), (std::set<std::pair<int, int>>{{199, 230}}));
    // So does -512 (a signed remainder).
    std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
    brightenEllipseArc(200, 200, 10, 30, 0, -512, -512, 2, 0, 0, 0, 32767);
    EXPECT_EQ(changedPixels(), (std::set<std::pair<int, int>>{{200, 170}}));
    // An empty range does nothing.
    std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
    brightenEllipseArc(200, 200, 10, 30, 0, 600, 599, 2, 57, 0, 0, 32767);
    EXPECT_TRUE(changedPixels().empty());
}

TEST_F(EllipseTest, JitteredArcDrawsOncePerStepOutsideTheBandAndTwiceInside)
{
    struct JitterCase {
        int32_t centerY;
        int32_t jitterRadius;
        int32_t drawsPerStep;
        int32_t steps;
    };
    // Sweep 0..99 (no quarter turn): step 1 for a jitter radius of 57, 3 for 19.
    const JitterCase cases[] = {
        {450, 57, 1, 100}, // band 3 ends at row 300: every point falls below it
        {450, 19, 1, 34},
        {200, 57, 2, 100},
        {200, 19, 2, 34},
    };
    for (const auto& c : cases) {
        const uint32_t expected = stateAfter(c.drawsPerStep * c.steps);
        brightenEllipseArc(320, c.centerY, 40, 20, 0, 0, 99, 3, c.jitterRadius, 0, 0, 32767);
        EXPECT_EQ(randomGenerator.state, expected) << c.centerY << " " << c.jitterRadius;
    }
    // Nothing is touched outside the band's rows.
    for (int y = 0; y < 480; ++y)
        if (y < 100 || y > 300) {
            ASSERT_EQ(changedInRow(y), 0) << y;
        }
    // Jittered strokes brighten by 265/256.
    bool sawBright = false;
    for (int x = 0; x < 640; ++x)
        for (int y = 100; y <= 300; ++y)
            if (sceneImage.at(x, y)[0] != grey) {
                EXPECT_GE(sceneImage.at(x, y)[0], scaled(265));
                sawBright = true;
            }
    EXPECT_TRUE(sawBright);
}

TEST_F(EllipseTest, ArcIsHeldInsideTheClipCircleAndTheColumns)
{
    brightenEllipseArc(320, 200, 20, 20, 0, 0, 2047, 2, 0, 320, 200, 15);
    EXPECT_TRUE(changedPixels().empty());
    brightenEllipseArc(320, 200, 20, 20, 0, 0, 2047, 2, 0, 320, 200, 20);
    EXPECT_FALSE(changedPixels().empty());
    for (const auto& [x, y] : changedPixels())
        EXPECT_LE((x - 320) * (x - 320) + (y - 200) * (y - 200), 400);

    std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
    scene.xMin = 310;
    scene.xMax = 330;
    brightenEllipseArc(320, 200, 20, 20, 0, 0, 2047, 2, 0, 0, 0, 32767);
    for (const auto& [x, y] : changedPixels()) {
        EXPECT_GE(x, 310);
        EXPECT_LE(x, 330);
    }
}

TEST_F(EllipseTest, OutlineFormIsTwoExactHalvesWithOneDraw)
{
    seedForForm(0);
    const uint32_t expected = stateAfter(1);
    brightenEllipse(320, 200, 30, 10, 20, 3, 0, -5, 0, 0, 32767);
    EXPECT_EQ(randomGenerator.state, expected);
    // The first half axis below the centre (0..1023), the second above it.
    int top = 480, bottom = -1;
    for (const auto& [x, y] : changedPixels()) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        if (x != 290 || y != 200) {
            EXPECT_EQ(sceneImage.at(x, y)[0], scaled(260)) << "strength is ignored";
        }
    }
    EXPECT_EQ(top, 180);
    EXPECT_EQ(bottom, 210);
    // Each half starts afresh, so the point where they meet is brightened twice.
    EXPECT_EQ(sceneImage.at(290, 200)[0], uint8_t((scaled(260) * 260 + 128) >> 8));
}

TEST_F(EllipseTest, FilledFormScalesByTheDrawnFactor)
{
    for (int32_t strength : {-1, 1, -3, 4}) {
        std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
        seedForForm(1);
        const int32_t j = peek(1) & 31;
        const int32_t factor = 256 + ((j + 24) * strength) / 8;
        const uint32_t expected = stateAfter(2);
        brightenEllipse(320, 200, 30, 20, 20, 3, 0, strength, 0, 0, 32767);
        EXPECT_EQ(randomGenerator.state, expected);
        const auto changed = changedPixels();
        ASSERT_GT(changed.size(), 1000u) << strength;
        for (const auto& [x, y] : changed)
            ASSERT_EQ(sceneImage.at(x, y)[0], scaled(factor)) << x << "," << y;
    }
    // strength 0 keeps every pixel but still makes both draws.
    std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
    seedForForm(1);
    const uint32_t expected = stateAfter(2);
    brightenEllipse(320, 200, 30, 20, 20, 3, 0, 0, 0, 0, 32767);
    EXPECT_EQ(randomGenerator.state, expected);
    EXPECT_TRUE(changedPixels().empty());
}

TEST_F(EllipseTest, FilledFormIsCutFlatBelowTheBandsFirstRow)
{
    // Band 3 begins at row 100; the ellipse's top would be at row 75.
    seedForForm(1);
    brightenEllipse(320, 105, 40, 30, 30, 3, 0, 8, 0, 0, 32767);
    for (int y = 0; y <= 101; ++y)
        EXPECT_EQ(changedInRow(y), 0) << y;
    // The cut row itself and the next stay untouched; then the full width follows.
    EXPECT_GE(changedInRow(102), 75);
    EXPECT_LE(changedInRow(102), 81);

    // The outline form is cut at the band's first row itself.
    std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
    seedForForm(0);
    brightenEllipse(320, 105, 40, 30, 30, 3, 0, 8, 0, 0, 32767);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(changedInRow(y), 0) << y;
    EXPECT_GT(changedInRow(100), 0);
}

TEST_F(EllipseTest, FilledFormsThatAreTooFlatDrawNothing)
{
    struct FlatCase {
        const char* what;
        int32_t centerY;
        int32_t radiusYFirst;
        int32_t radiusYSecond;
    };
    const FlatCase cases[] = {
        {"one row", 200, 0, 0},
        {"two rows", 200, 0, 1},
        {"only the band's first row", 90, 10, 10},
        {"wholly above the band", 50, 10, 10},
        {"wholly below the band", 350, 10, 10},
    };
    for (const auto& c : cases) {
        seedForForm(1);
        const uint32_t expected = stateAfter(2);
        brightenEllipse(320, c.centerY, 30, c.radiusYFirst, c.radiusYSecond, 3, 0, 8, 0, 0, 32767);
        EXPECT_EQ(randomGenerator.state, expected) << c.what;
        EXPECT_TRUE(changedPixels().empty()) << c.what;
    }
}

TEST_F(EllipseTest, FilledFormChoosesItsHalfOnTheRunningAngle)
{
    struct HalfCase {
        int32_t rotation;
        int32_t radiusYFirst;
        int32_t radiusYSecond;
        int32_t top, bottom, left, right; // the form's extent before its two top rows are dropped
    };
    const HalfCase cases[] = {
        // Rotation 0: the first half axis (t up to 1024) below the centre, the second above.
        {0, 10, 30, 170, 210, 290, 350},
        {0, 30, 10, 190, 230, 290, 350},
        // A quarter turn back stands the x axis upright; from 1536 on the running angle
        // always exceeds 1024, so the second axis holds on both sides.
        {1536, 10, 30, 170, 230, 290, 350},
        {1536, 30, 10, 170, 230, 310, 330},
    };
    for (const auto& c : cases) {
        std::memset(sceneImage.pixels, grey, size_t(sceneImage.stride) * sceneImage.height);
        seedForForm(1);
        brightenEllipse(320, 200, 30, c.radiusYFirst, c.radiusYSecond, 3, c.rotation, 8, 0, 0, 32767);
        int top = 480, bottom = -1, left = 640, right = -1;
        for (const auto& [x, y] : changedPixels()) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const std::string what = std::to_string(c.rotation) + " " + std::to_string(c.radiusYFirst);
        EXPECT_EQ(top, c.top + 2) << what;
        EXPECT_EQ(bottom, c.bottom) << what;
        EXPECT_NEAR(left, c.left, 1) << what;
        EXPECT_NEAR(right, c.right, 1) << what;
    }
}

} // namespace
