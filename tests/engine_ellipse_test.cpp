/*
 * Checks ellipse arcs and whole ellipses pixel by pixel. Each test starts with a grey image, open
 * columns, two row bands and a seeded generator; by looking ahead in the draws it can choose the
 * outline or the filled form and know the factor in advance. The earlier tests pin single rules
 * through the changed pixels and the generator's final state. The last two run plainArc and
 * plainFill, then the real routines, on the same pattern and draws, and expect equal bytes. The
 * final state matters as much as the pixels, since all later draws follow from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ellipse.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// With this grey the two arc strengths can be told apart: (100 * 260 + 128) >> 8 is 102, and with
// 265 it is 104.
constexpr uint8_t grey = 100;

// A uniformly grey 640 x 480 image; band 2 covers every row, band 3 rows 100..300.
class EllipseTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestImage(scene));
        std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
        scene.state.xMin = 0;
        scene.state.xMax = 639;
        scene.state.yMin = 0;
        scene.state.yMax = 479;
        scene.state.bands[2].firstRow = 0;
        scene.state.bands[2].lastRow = 479;
        scene.state.bands[3].firstRow = 100;
        scene.state.bands[3].lastRow = 300;
        scene.seedRandom(99);
    }

    // The next draw, without taking it.
    int32_t peek(int32_t ahead = 0)
    {
        // Draws ahead + 1 times and then puts the state back, so peek(1) is the draw after the
        // next one, which sets the factor of a filled form.
        const uint32_t saved = scene.random.state;
        int32_t v = 0;
        for (int32_t i = 0; i <= ahead; ++i)
            v = scene.nextRandom();
        scene.random.state = saved;
        return v;
    }
    // Seeds the generator so that brightenEllipse picks the outline (0) or filled (1) form.
    void seedForForm(int32_t form)
    {
        // Tries seeds 1, 2, 3 and so on until the low bit of the first draw matches. That draw is
        // only peeked at, so brightenEllipse takes it afresh and makes the same choice.
        for (uint32_t s = 1;; ++s) {
            scene.seedRandom(s);
            if ((peek() & 1) == form)
                return;
        }
    }
    // Reads only the first colour byte. A pixel scaled by 256 does not count as changed, because
    // (100 * 256 + 128) >> 8 is 100 again.
    std::set<std::pair<int, int>> changedPixels()
    {
        std::set<std::pair<int, int>> changed;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (scene.image.at(x, y)[0] != grey)
                    changed.insert({x, y});
        return changed;
    }
    int changedInRow(int y)
    {
        int n = 0;
        for (int x = 0; x < 640; ++x)
            n += scene.image.at(x, y)[0] != grey;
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
    // The step is 57 / radiusX rounded down, but at least 1: 57 / 20 gives 2, 57 / 29 gives 1, and
    // 57 / 100 is raised from 0 to 1. A full turn is 2048 units, so with a y half axis of 2000
    // each unit near t = 0 moves the point down by about six rows.
    for (const StepCase c : {StepCase{10, 5}, StepCase{20, 2}, StepCase{29, 1}, StepCase{57, 1}, StepCase{100, 1}}) {
        std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
        const uint32_t state = scene.random.state;
        brightenEllipseArc(scene, 300, 100, c.radiusX, 2000, 0, 0, 20, 2, 0, 0, 0, 32767);
        EXPECT_EQ(scene.random.state, state) << "exact arcs make no draw";

        std::set<std::pair<int, int>> expected;
        for (int32_t t = 0; t <= 20; t += c.step)
            expected.insert({300 + ((c.radiusX * cosine(t)) >> 15), 100 + ((2000 * sine(t)) >> 15)});
        EXPECT_EQ(changedPixels(), expected) << "radiusX " << c.radiusX;
        for (const auto& [x, y] : expected)
            EXPECT_EQ(scene.image.at(x, y)[0], scaled(260));
    }
}

TEST_F(EllipseTest, ArcStartsFromThePreviousPointAtTheOrigin)
{
    // At t = 1024 the point lies radiusX to the left of the centre on its row.
    brightenEllipseArc(scene, 10, 0, 10, 10, 0, 1024, 1024, 2, 0, 0, 0, 32767);
    // The walk begins with (0, 0) as its last point and skips a point equal to the last one. Here
    // the first point falls on column 10 - 10 = 0 of row 0, so it is taken for a repeat; one
    // column further right it is painted.
    EXPECT_TRUE(changedPixels().empty());
    brightenEllipseArc(scene, 11, 0, 10, 10, 0, 1024, 1024, 2, 0, 0, 0, 32767);
    EXPECT_EQ(changedPixels(), (std::set<std::pair<int, int>>{{1, 0}}));
}

TEST_F(EllipseTest, ArcNeverRestsOnAQuarterTurn)
{
    // A sweep of 512..512 visits 513, whose point lies one column left of the centre.
    brightenEllipseArc(scene, 200, 200, 10, 30, 0, 512, 512, 2, 0, 0, 0, 32767);
    // The end of the sweep is tested before the angle is moved on, so 513 is painted although the
    // range ends at 512. Its cosine is slightly negative and the right shift rounds down, which
    // gives column 199.
    EXPECT_EQ(changedPixels(), (std::set<std::pair<int, int>>{{199, 230}}));
    // So does -512 (a signed remainder).
    std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
    brightenEllipseArc(scene, 200, 200, 10, 30, 0, -512, -512, 2, 0, 0, 0, 32767);
    EXPECT_EQ(changedPixels(), (std::set<std::pair<int, int>>{{200, 170}}));
    // An empty range does nothing.
    std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
    // The start lies past the end, so the walk takes no step, even with jitter asked for.
    brightenEllipseArc(scene, 200, 200, 10, 30, 0, 600, 599, 2, 57, 0, 0, 32767);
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
        // The expected state is worked out before the arc runs. For centre row 200 and jitter
        // radius 19, the 34 steps with two draws each make 68 draws.
        const uint32_t expected = stateAfter(scene, c.drawsPerStep * c.steps);
        brightenEllipseArc(scene, 320, c.centerY, 40, 20, 0, 0, 99, 3, c.jitterRadius, 0, 0, 32767);
        EXPECT_EQ(scene.random.state, expected) << c.centerY << " " << c.jitterRadius;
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
            if (scene.image.at(x, y)[0] != grey) {
                // At least this value, not exactly this value: jitter can bring the walk back to a
                // pixel, which is then brightened again.
                EXPECT_GE(scene.image.at(x, y)[0], scaled(265));
                sawBright = true;
            }
    EXPECT_TRUE(sawBright);
}

TEST_F(EllipseTest, ArcIsHeldInsideTheClipCircleAndTheColumns)
{
    // The points lie about 20 from the centre, so a clip radius of 15 drops them all. With 20,
    // those at a squared distance of up to 400 stay.
    brightenEllipseArc(scene, 320, 200, 20, 20, 0, 0, 2047, 2, 0, 320, 200, 15);
    EXPECT_TRUE(changedPixels().empty());
    brightenEllipseArc(scene, 320, 200, 20, 20, 0, 0, 2047, 2, 0, 320, 200, 20);
    EXPECT_FALSE(changedPixels().empty());
    for (const auto& [x, y] : changedPixels())
        EXPECT_LE((x - 320) * (x - 320) + (y - 200) * (y - 200), 400);

    std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
    scene.state.xMin = 310;
    scene.state.xMax = 330;
    brightenEllipseArc(scene, 320, 200, 20, 20, 0, 0, 2047, 2, 0, 0, 0, 32767);
    for (const auto& [x, y] : changedPixels()) {
        EXPECT_GE(x, 310);
        EXPECT_LE(x, 330);
    }
}

TEST_F(EllipseTest, OutlineFormIsTwoExactHalvesWithOneDraw)
{
    seedForForm(0);
    const uint32_t expected = stateAfter(scene, 1);
    brightenEllipse(scene, 320, 200, 30, 10, 20, 3, 0, -5, 0, 0, 32767);
    EXPECT_EQ(scene.random.state, expected);
    // The first half axis below the centre (0..1023), the second above it.
    int top = 480, bottom = -1;
    for (const auto& [x, y] : changedPixels()) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        if (x != 290 || y != 200) {
            EXPECT_EQ(scene.image.at(x, y)[0], scaled(260)) << "strength is ignored";
        }
    }
    EXPECT_EQ(top, 180);
    EXPECT_EQ(bottom, 210);
    // Each half starts afresh, so the point where they meet is brightened twice.
    EXPECT_EQ(scene.image.at(290, 200)[0], uint8_t((scaled(260) * 260 + 128) >> 8));
}

TEST_F(EllipseTest, FilledFormScalesByTheDrawnFactor)
{
    for (int32_t strength : {-1, 1, -3, 4}) {
        std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
        seedForForm(1);
        // The first draw picks the form and the second gives j, from 0 to 31, so j + 24 runs from
        // 24 to 55. With j = 8 and strength -3 the factor is 256 - 96 / 8 = 244, which turns 100
        // into 95. Even strength 1 adds at least 3, which is enough to change the grey.
        const int32_t j = peek(1) & 31;
        const int32_t factor = 256 + ((j + 24) * strength) / 8;
        const uint32_t expected = stateAfter(scene, 2);
        brightenEllipse(scene, 320, 200, 30, 20, 20, 3, 0, strength, 0, 0, 32767);
        EXPECT_EQ(scene.random.state, expected);
        const auto changed = changedPixels();
        ASSERT_GT(changed.size(), 1000u) << strength;
        for (const auto& [x, y] : changed)
            ASSERT_EQ(scene.image.at(x, y)[0], scaled(factor)) << x << "," << y;
    }
    // strength 0 keeps every pixel but still makes both draws.
    std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
    seedForForm(1);
    const uint32_t expected = stateAfter(scene, 2);
    brightenEllipse(scene, 320, 200, 30, 20, 20, 3, 0, 0, 0, 0, 32767);
    EXPECT_EQ(scene.random.state, expected);
    EXPECT_TRUE(changedPixels().empty());
}

TEST_F(EllipseTest, FilledFormIsCutFlatBelowTheBandsFirstRow)
{
    // Band 3 begins at row 100; the ellipse's top would be at row 75.
    seedForForm(1);
    brightenEllipse(scene, 320, 105, 40, 30, 30, 3, 0, 8, 0, 0, 32767);
    for (int y = 0; y <= 101; ++y)
        EXPECT_EQ(changedInRow(y), 0) << y;
    // The cut row itself and the next stay untouched; then the full width follows.
    EXPECT_GE(changedInRow(102), 75);
    EXPECT_LE(changedInRow(102), 81);

    // The outline form is cut at the band's first row itself.
    std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
    seedForForm(0);
    brightenEllipse(scene, 320, 105, 40, 30, 30, 3, 0, 8, 0, 0, 32767);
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
    // A form needs more than two rows to leave a mark, because the scan paints nothing on its
    // first two. In the third case centre 90 and half axis 10 reach down to row 100, just touching
    // the band's first row.
    const FlatCase cases[] = {
        {"one row", 200, 0, 0},
        {"two rows", 200, 0, 1},
        {"only the band's first row", 90, 10, 10},
        {"wholly above the band", 50, 10, 10},
        {"wholly below the band", 350, 10, 10},
    };
    for (const auto& c : cases) {
        seedForForm(1);
        // Both draws are taken even when nothing is painted; returning before them would shift
        // every later draw.
        const uint32_t expected = stateAfter(scene, 2);
        brightenEllipse(scene, 320, c.centerY, 30, c.radiusYFirst, c.radiusYSecond, 3, 0, 8, 0, 0, 32767);
        EXPECT_EQ(scene.random.state, expected) << c.what;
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
    // In the last two cases the x half axis of 30 gives rows 170 to 230, and the second half axis
    // gives the width: 30 for columns 290 to 350, 10 for columns 310 to 330.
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
        std::memset(scene.image.pixels(), grey, size_t(scene.image.stride) * scene.image.height);
        seedForForm(1);
        brightenEllipse(scene, 320, 200, 30, c.radiusYFirst, c.radiusYSecond, 3, c.rotation, 8, 0, 0, 32767);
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


// The outline and filled forms written out plainly, point by point through scalePixel,
// to hold the drawing routines' shortcuts to the same pixels and draws.
void plainArc(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY, int32_t rotation,
              int32_t startAngle, int32_t endAngle, int32_t band, int32_t jitterRadius, int32_t clipX, int32_t clipY,
              int32_t clipRadius)
{
    const int32_t cosR = cosine(rotation);
    const int32_t sinR = sine(rotation);
    // The jitter radius sets the step when there is one, so one of the two radii must be non-zero.
    // A radius above 57 divides to 0, which would never advance the angle, hence the lower limit
    // of 1.
    const int32_t divisor = jitterRadius != 0 ? jitterRadius : radiusX;
    const int32_t step = std::max(57 / divisor, 1);
    int32_t lastX = 0;
    int32_t lastY = 0;
    for (int32_t t = startAngle; t <= endAngle; t += step) {
        // This changes t itself, so the following steps count on from 513: with a step of 5 the
        // next angle is 518.
        if (t % 1024 == 512)
            t += 1;
        const int32_t p = (radiusX * cosine(t)) >> 15;
        const int32_t q = (radiusY * sine(t)) >> 15;
        // The two products are shifted separately, not as a sum. Each shift rounds down by itself,
        // so adding first could move the point by a pixel.
        int32_t y = centerY + ((q * cosR) >> 15) + ((p * sinR) >> 15);
        if (jitterRadius != 0)
            y += (scene.nextRandom() & 3) - 1;
        // The order is a row draw, this test, then a column draw. A point outside the band
        // therefore takes one draw instead of two, and moving the test would change every draw
        // after it.
        if (y < scene.state.bands[band].firstRow || y > scene.state.bands[band].lastRow)
            continue;
        int32_t x = centerX + ((p * cosR) >> 15) - ((q * sinR) >> 15);
        if (jitterRadius != 0)
            x += (scene.nextRandom() & 3) - 1;
        if (x == lastX && y == lastY)
            continue;
        // Stored before the column and circle tests, so a point they reject still counts as the
        // last one. If the walk then returns to the pixel painted before it, that pixel is
        // brightened again.
        lastX = x;
        lastY = y;
        if (x < scene.state.xMin || x > scene.state.xMax)
            continue;
        // The circle's edge counts as inside. A radius of 32767 squares to 1073676289, which still
        // fits in 32 bits and exceeds every squared distance within the image.
        if ((y - clipY) * (y - clipY) + (x - clipX) * (x - clipX) > clipRadius * clipRadius)
            continue;
        scene.image.scalePixel(x, y, jitterRadius != 0 ? 265 : 260);
    }
}

// The filled form after its form draw, with the factor given.
void plainFill(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst,
               int32_t radiusYSecond, int32_t band, int32_t rotation, int32_t factor)
{
    const int32_t firstRow = scene.state.bands[band].firstRow;
    const int32_t lastRow = scene.state.bands[band].lastRow;
    // Takes the draw from which brightenEllipse derives its factor. The value is not used, since
    // the factor comes in as an argument, but the generator must end in the same state.
    scene.nextRandom();
    const int32_t cosR = cosine(rotation);
    const int32_t sinR = sine(rotation);
    radiusX = std::max(radiusX, 1);
    const int32_t step = std::max(57 / radiusX, 1);
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t t = rotation; t < rotation + 2048; t += step) {
        // The half axis is chosen on the angle as it runs on from rotation, without reducing it to
        // one turn. With rotation 1200 it starts above 1024, so the second axis serves the whole
        // outline.
        const int32_t radiusY = t > 1024 ? radiusYSecond : radiusYFirst;
        const int32_t p = (radiusX * cosine(t)) >> 15;
        const int32_t q = (radiusY * sine(t)) >> 15;
        const int32_t y = centerY + ((q * cosR) >> 15) + ((p * sinR) >> 15);
        if (y < firstRow || y > lastRow)
            continue;
        const int32_t x = centerX + ((p * cosR) >> 15) - ((q * sinR) >> 15);
        // Columns are pulled in to the limits, while plainArc drops such points. A form that runs
        // off the side thus keeps an edge there, and its rows are filled up to the limit.
        points.push_back({std::clamp(x, scene.state.xMin, scene.state.xMax), y});
    }
    if (points.empty())
        return;
    size_t top = 0;
    int32_t maxRow = points[0].second;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].second < points[top].second)
            top = i;
        maxRow = std::max(maxRow, points[i].second);
    }
    const int32_t minRow = points[top].second;
    if (maxRow <= firstRow || minRow >= lastRow)
        return;
    // Both edges start at the topmost point; one index then goes forwards round the ring of
    // points, the other backwards.
    size_t left = top;
    size_t right = top;
    // Each row is painted before the edges move, and they move only past points above that row.
    // With the top at row 170, rows 170 and 171 still find both edges on the top point and paint
    // nothing; row 172 is the first that can be filled.
    for (int32_t y = minRow; y <= maxRow; ++y) {
        const int32_t xl = points[left].first;
        const int32_t xr = points[right].first;
        if (xl != xr)
            for (int32_t x = std::min(xl, xr); x <= std::max(xl, xr); ++x)
                scene.image.scalePixel(x, y, factor);
        // Both searches end, because a point on maxRow is never above y.
        while (points[left].second < y)
            left = (left + 1) % points.size();
        while (points[right].second < y)
            right = right == 0 ? points.size() - 1 : right - 1;
    }
}

// Every channel value somewhere in every row, so each byte value meets every factor.
void paintPattern(Scene& scene)
{
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            for (int c = 0; c < 3; ++c)
                scene.image.at(x, y)[c] = uint8_t(x * 3 + c * 85 + y * 7);
}

TEST_F(EllipseTest, ArcsMatchThePlainWalk)
{
    // A seed whose jitter brings the hopping walk back onto a pixel it left.
    const uint32_t seed = 3;
    struct ArcCase {
        const char* what;
        int32_t centerX, centerY, radiusX, radiusY, rotation, startAngle, endAngle, band, jitterRadius;
        int32_t clipX, clipY, clipRadius;
    };
    const ArcCase cases[] = {
        {"jittered stroke wider than its clip disc", 320, 240, 160, 40, 100, 10, 1013, 2, 120, 318, 240, 134},
        {"jittered, clip centre off the ellipse centre", 300, 200, 180, 90, 1900, 1034, 2037, 2, 57, 340, 230, 100},
        {"jittered, cut by the band's rows", 320, 120, 150, 60, 0, 0, 2047, 3, 80, 320, 120, 140},
        {"jittered, running off the columns", 600, 250, 200, 30, 30, 0, 1023, 2, 200, 600, 250, 180},
        {"jittered, quarter turns and a large step", 320, 240, 90, 90, 0, 0, 4095, 2, 5, 320, 240, 60},
        {"exact, unturned, no circle", 320, 240, 240, 30, 0, 0, 2047, 2, 0, 0, 0, 32767},
        {"exact, unturned, clipped", 320, 200, 120, 70, 0, 0, 2047, 3, 0, 300, 210, 90},
        {"exact, turned, no circle", 100, 300, 70, 9, 2020, 1024, 2047, 2, 0, 0, 0, 32767},
        {"exact, turned, clipped", 320, 240, 60, 50, 700, 0, 1023, 2, 0, 330, 250, 55},
        {"exact, negative angles", 320, 240, 60, 50, 0, -1600, -100, 2, 0, 0, 0, 32767},
        {"exact, half a turn", 320, 240, 90, 20, 1024, 0, 2047, 2, 0, 0, 0, 32767},
        // Steps of 57 hop from a flat ellipse's visible lower pole to its far ends, in the
        // band, and round its upper pole, above the band: a pixel near the lower pole can
        // come round again right after a far point.
        {"jittered hops across a small circle", 320, 100, 200, 3, 0, 0, 200000, 3, 1, 320, 100, 6},
    };
    for (const auto& c : cases) {
        for (const bool narrowColumns : {false, true}) {
            scene.state.xMin = narrowColumns ? 200 : 0;
            scene.state.xMax = narrowColumns ? 450 : 639;
            paintPattern(scene);
            scene.seedRandom(seed);
            plainArc(scene, c.centerX, c.centerY, c.radiusX, c.radiusY, c.rotation, c.startAngle, c.endAngle, c.band,
                     c.jitterRadius, c.clipX, c.clipY, c.clipRadius);
            const auto expected = imageBytes(scene);
            const uint32_t expectedState = scene.random.state;

            // The pattern and the seed are set again, because the plain walk changed both the
            // image and the generator.
            paintPattern(scene);
            scene.seedRandom(seed);
            brightenEllipseArc(scene, c.centerX, c.centerY, c.radiusX, c.radiusY, c.rotation, c.startAngle, c.endAngle,
                               c.band, c.jitterRadius, c.clipX, c.clipY, c.clipRadius);
            EXPECT_EQ(scene.random.state, expectedState) << c.what;
            EXPECT_TRUE(imageBytes(scene) == expected) << c.what << (narrowColumns ? ", narrow columns" : "");
        }
    }
}

TEST_F(EllipseTest, FilledFormsMatchThePlainScan)
{
    struct FillCase {
        const char* what;
        int32_t centerX, centerY, radiusX, radiusYFirst, radiusYSecond, band, rotation, strength;
    };
    // Strengths up to 4 keep the factor within 127 of 256; 40 and -40 go beyond it, and
    // -100 gives a negative factor.
    const FillCase cases[] = {
        {"unturned crater", 320, 240, 160, 20, 12, 2, 0, -2},
        {"unturned, brightening", 320, 240, 160, 20, 12, 2, 0, 4},
        {"unturned, strong", 320, 240, 90, 40, 30, 2, 0, 40},
        {"unturned, strongly darkening", 320, 240, 90, 40, 30, 2, 0, -40},
        {"negative factor", 320, 240, 90, 40, 30, 2, 0, -100},
        {"turned moon crater", 300, 200, 30, 12, 25, 3, 1700, -3},
        {"half a turn", 320, 240, 100, 15, 25, 2, 1024, -2},
        {"turned, small step", 300, 200, 11, 8, 5, 3, 300, 2},
        {"turned past the half switch", 300, 200, 60, 20, 35, 2, 1200, 1},
        {"shadow off the columns", 630, 300, 70, 10, 10, 2, 2020, -6},
        {"cut by the band's first row", 320, 110, 120, 40, 40, 3, 0, 3},
    };
    for (const auto& c : cases) {
        paintPattern(scene);
        seedForForm(1);
        const uint32_t seed = scene.random.state;
        // Read before the form draw is taken, so peek(1) is the factor draw; taking the form draw
        // next leaves plainFill at the right place. With strength -100 even j = 0 gives 256 - 2400
        // / 8 = -44, so that case is negative for every j.
        const int32_t j = peek(1) & 31;
        scene.nextRandom();
        plainFill(scene, c.centerX, c.centerY, c.radiusX, c.radiusYFirst, c.radiusYSecond, c.band, c.rotation,
                  256 + ((j + 24) * c.strength) / 8);
        const auto expected = imageBytes(scene);
        const uint32_t expectedState = scene.random.state;

        paintPattern(scene);
        // Returns to the state before the form draw, since brightenEllipse takes that draw itself
        // and works out the factor from the strength.
        scene.random.state = seed;
        brightenEllipse(scene, c.centerX, c.centerY, c.radiusX, c.radiusYFirst, c.radiusYSecond, c.band, c.rotation,
                        c.strength, 0, 0, 32767);
        EXPECT_EQ(scene.random.state, expectedState) << c.what;
        EXPECT_TRUE(imageBytes(scene) == expected) << c.what;
    }
}

} // namespace
