// The landscape painted at other sizes from its catalogue record: the catalogue pass
// untouched, the frame's core like the catalogue picture, edges at the frame's own
// resolution, and the land continued beyond the core without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "landscape/crater_field.h"
#include "landscape/river.h"
#include "landscape/rock_field.h"
#include "tests/landscape_scaled_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// Pictures whose set-up gives each kind by day and by night; the kind is forced.
struct Case {
    int32_t number;
    int kind;
};
const Case hills[] = {{19, 0}, {4, 0}};
const Case lakes[] = {{3, 3}, {1, 3}};
const Case terrains[] = {{0, 1}, {8, 1}};
const Case craters[] = {{2, 2}, {9, 2}};
const Case everyKind[] = {{19, 0}, {4, 0}, {0, 1}, {8, 1}, {2, 2}, {9, 2}, {3, 3}, {1, 3}};

struct Size {
    int32_t width, height;
};
const Size sizes[] = {{1920, 1440}, {2560, 1440}, {1080, 1920}, {5120, 1440}, {3840, 2160}, {320, 240}};

bool isGroundColour(const Palette& palette, uint32_t c)
{
    for (int32_t i = 128; i <= 159; ++i)
        if (palette.colour(i) == c)
            return true;
    return false;
}

TEST(LandscapeScaled, RecordingLeavesTheCataloguePictureAlone)
{
    for (const Case& c : everyKind) {
        RecordedLand recorded;
        ASSERT_TRUE(recorded.paint(c.number, c.kind));
        auto plain = newTestScene();
        ASSERT_TRUE(prepareRealScene(*plain, c.number));
        plain->state.landKind = LandKind(c.kind);
        paintTestSky(plain->image, frameFor(testWidth, testHeight), plain->state);
        drawLandscape(*plain);
        EXPECT_EQ(imageBytes(*plain), imageBytes(*recorded.scene)) << c.number;
        EXPECT_EQ(plain->random.state, recorded.scene->random.state) << c.number;
        EXPECT_EQ(plain->noise.poolCursor, recorded.scene->noise.poolCursor) << c.number;
        EXPECT_FALSE(recorded.record.operations.empty());
    }
}

TEST(LandscapeScaled, CoreLooksLikeTheCataloguePicture)
{
    for (const Case* list : {hills, lakes, terrains, craters})
        for (int32_t k = 0; k < 2; ++k) {
            const Case& c = list[k];
            RecordedLand land;
            ASSERT_TRUE(land.paint(c.number, c.kind));
            const int32_t firstRow = land.scene->state.horizonY - 40;
            for (const Size& size : sizes) {
                auto frame = land.frame(size.width, size.height);
                ASSERT_TRUE(frame);
                EXPECT_LT(coreDifference(*frame, land.scene->image, firstRow), 3.0)
                    << c.number << " at " << size.width << " x " << size.height;
            }
        }
}

// Down each column of a 4K frame from the sky, the pixels that are neither the sky's
// nor a ground colour: the crest's edge. Counted where the crest stands clear of the haze.
TEST(LandscapeScaled, RidgeCrestsAreSharpAt4K)
{
    for (const Case& c : hills) {
        RecordedLand land;
        ASSERT_TRUE(land.paint(c.number, c.kind));
        auto frame = land.frame(3840, 2160);
        ASSERT_TRUE(frame);
        const Frame f = frameFor(3840, 2160);
        const SceneState& state = land.scene->state;
        std::vector<int32_t> widths;
        for (int32_t x = int32_t(f.originX); x < int32_t(f.frameX(640)); ++x) {
            int32_t y = 0;
            while (y < frame->height && frame->getPixel(x, y) == testSky(state, f.catalogueX(x), f.catalogueY(y)))
                ++y;
            if (f.catalogueY(y) > state.horizonY - 3)
                continue;
            int32_t w = 0;
            while (y + w < frame->height && !isGroundColour(land.scene->palette, frame->getPixel(x, y + w)))
                ++w;
            widths.push_back(w);
        }
        ASSERT_GT(widths.size(), 500u);
        std::sort(widths.begin(), widths.end());
        EXPECT_LE(widths[widths.size() / 2], 2) << c.number;
        EXPECT_LE(widths[widths.size() * 3 / 4], 3) << c.number;
    }
}

// How much the mean colours of 4 x 4 catalogue pixel cells vary along the rows of
// catalogue rectangle [u0, u1) x [v0, v1): the standard deviation from each row of
// cells' own mean (a gradient down the rows alone has none).
double cellSpread(const DibImage& image, const Frame& f, double u0, double u1, double v0, double v1)
{
    double squares = 0;
    int32_t count = 0;
    for (double v = v0; v + 4 <= v1; v += 4) {
        std::vector<double> row;
        for (double u = u0; u + 4 <= u1; u += 4) {
            const MeanColour m = meanOver(image, f, u, u + 4, v, v + 4);
            row.push_back((m.r + m.g + m.b) / 3);
        }
        double sum = 0;
        for (double m : row)
            sum += m;
        for (double m : row)
            squares += (m - sum / row.size()) * (m - sum / row.size());
        count += int32_t(row.size());
    }
    return std::sqrt(squares / count);
}

// The first row below the sky in frame column x.
int32_t crestRow(const DibImage& frame, const Frame& f, const SceneState& state, int32_t x)
{
    int32_t y = 0;
    while (y < frame.height && frame.getPixel(x, y) == testSky(state, f.catalogueX(x), f.catalogueY(y)))
        ++y;
    return y;
}

TEST(LandscapeScaled, LandGoesOnBeyondTheCoreWithoutASeam)
{
    for (const Case* list : {hills, lakes, terrains})
        for (int32_t k = 0; k < 2; ++k) {
            const Case& c = list[k];
            RecordedLand land;
            ASSERT_TRUE(land.paint(c.number, c.kind));
            const SceneState& state = land.scene->state;
            for (const Size& size : {Size{5120, 1440}, Size{2560, 1440}}) {
                auto frame = land.frame(size.width, size.height);
                ASSERT_TRUE(frame);
                const Frame f = frameFor(size.width, size.height);
                for (const double edge : {0.0, 640.0}) {
                    // The crest either side of the core's edge, and the land's colour in
                    // bands of rows there.
                    const int32_t x = int32_t(f.frameX(edge));
                    EXPECT_LE(std::abs(crestRow(*frame, f, state, x - 1) - crestRow(*frame, f, state, x)), 3 * f.scale)
                        << c.number << " edge " << edge;
                    const int32_t y0 = int32_t(f.frameY(state.horizonY - 20)), y1 = frame->height;
                    EXPECT_FALSE(seamAt(*frame, x, int32_t(f.originX) + 8, int32_t(f.frameX(632)), y0, y1,
                                        int32_t(2 * f.scale)))
                        << c.number << " edge " << edge;
                }
                // Beyond the core the land is as varied as within it: the spread of its
                // cells' colours in the columns left of the core against that of the core's
                // columns next to them (for a lake, the shore: its water shows the test's bare sky).
                const double width = f.originX / f.scale;
                const double v0 = state.horizonY - 20, v1 = c.kind == 3 ? state.horizonY : 480;
                EXPECT_GT(cellSpread(*frame, f, -width, 0, v0, v1), 0.5 * cellSpread(*frame, f, 0, width, v0, v1))
                    << c.number;
            }
        }
}

TEST(LandscapeScaled, WaterMirrorsWhatTheFrameShowsAboveIt)
{
    for (const Case& c : lakes) {
        RecordedLand land;
        ASSERT_TRUE(land.paint(c.number, c.kind));
        const SceneState& state = land.scene->state;
        for (const Size& size : {Size{3840, 2160}, Size{1080, 1920}}) {
            auto frame = land.frame(size.width, size.height);
            ASSERT_TRUE(frame);
            const Frame f = frameFor(size.width, size.height);
            // The test sky's bright disc stands 60 rows above the horizon.
            const double v = state.horizonY + 60;
            const MeanColour disc = meanOver(*frame, f, 292, 308, v - 8, v + 8);
            const MeanColour beside = meanOver(*frame, f, 192, 208, v - 8, v + 8);
            EXPECT_GT(disc.g, beside.g + 60) << c.number;
            // Below the core of a tall frame the water shows the sky continued above it.
            if (f.originY > 0) {
                const double bottom = f.catalogueY(frame->height - 1);
                // (at night raised to the floor of the near ground colour, its red and blue crossed)
                const uint32_t mirrored = testSky(state, 100, 2.0 * state.horizonY - bottom);
                const uint32_t near = state.isDay ? 0 : land.scene->palette.colour(132);
                const int32_t red = std::max((mirrored >> 16) & 255, near & 255);
                const int32_t blue = std::max(mirrored & 255, (near >> 16) & 255);
                const MeanColour low = meanOver(*frame, f, 80, 120, bottom - 6, bottom + 1);
                EXPECT_NEAR(low.b, blue, 6) << c.number;
                EXPECT_NEAR(low.r, red, 6) << c.number;
            }
        }
    }
}

// Rocks and craters beyond the core stand as densely as within it: the share of the
// ground they change in the columns beside the core against the core's columns next to them.
TEST(LandscapeScaled, RocksAndCratersGoOnAtTheCoresDensity)
{
    struct Field {
        const char* name;
        void (*paint)(Scene&);
    };
    const Field fields[] = {{"rocks", drawRockField}, {"craters", drawCraterField}};
    for (const Field& field : fields)
        for (const int32_t number : {2, 9, 17, 44}) {
            RecordedLand land;
            ASSERT_TRUE(recordOnly(land, number, 2, field.paint));
            const SceneState& state = land.scene->state;
            auto frame = greyFrame(land, 5120, 1440);
            ASSERT_TRUE(frame);
            const Frame f = frameFor(5120, 1440);
            const double width = f.originX / f.scale;
            const double v0 = state.horizonY, v1 = 480;
            const double left = changedShare(*frame, f, -width, 0, v0, v1);
            const double core = changedShare(*frame, f, 0, width, v0, v1);
            const double inner = changedShare(*frame, f, 640 - width, 640, v0, v1);
            const double right = changedShare(*frame, f, 640, 640 + width, v0, v1);
            EXPECT_GT(left, 0.4 * core) << field.name << " " << number;
            EXPECT_LT(left, 2.5 * core) << field.name << " " << number;
            EXPECT_GT(right, 0.4 * inner) << field.name << " " << number;
            EXPECT_LT(right, 2.5 * inner) << field.name << " " << number;
        }
}

// Rock outlines at 4K are a pixel or two wide: along each row, the run of pixels mixed
// with the ground (neither a shade of the grey nor a palette colour) between the ground
// and a rock's solid colour. An enlarged picture's would be five or more.
TEST(LandscapeScaled, RockEdgesAreAPixelOrTwoWideAt4K)
{
    for (const int32_t number : {0, 8, 2}) {
        RecordedLand land;
        ASSERT_TRUE(recordOnly(land, number, 1, drawRockField));
        auto frame = greyFrame(land, 3840, 2160);
        ASSERT_TRUE(frame);
        // 0: ground, 1: mixed, 2: solid
        auto kind = [&](uint32_t c) {
            if (((c >> 16) & 255) == ((c >> 8) & 255) && ((c >> 8) & 255) == (c & 255))
                return 0;
            return isGroundColour(land.scene->palette, c) ? 2 : 1;
        };
        std::vector<int32_t> runs;
        for (int32_t y = 0; y < frame->height; ++y) {
            int32_t last = -1, lastAt = 0; // the last pixel that was ground or solid
            for (int32_t x = 0; x < frame->width; ++x) {
                const int32_t k = kind(frame->getPixel(x, y));
                if (k == 1)
                    continue;
                if (last >= 0 && last != k)
                    runs.push_back(x - lastAt - 1);
                last = k;
                lastAt = x;
            }
        }
        ASSERT_GT(runs.size(), 200u) << number;
        std::sort(runs.begin(), runs.end());
        // (the upper quarter holds pebbles lying against their rocks, soft all through)
        EXPECT_LE(runs[runs.size() / 2], 2) << number;
    }
}

// The river at 4K has edges a pixel or two wide (its speckle keeps the river's own red
// below 80; a pixel mixed with the grey lies between), and in a tall frame it goes on
// below the core.
TEST(LandscapeScaled, RiverIsSharpAndGoesOnBelowTheCore)
{
    for (const int32_t number : {2, 9, 17, 44}) {
        RecordedLand land;
        ASSERT_TRUE(recordOnly(land, number, 2, drawRiver));
        const SceneState& state = land.scene->state;
        {
            auto frame = greyFrame(land, 3840, 2160);
            ASSERT_TRUE(frame);
            const Frame f = frameFor(3840, 2160);
            // Mixed pixels per row beyond what a slanting edge must cross: where the river
            // moves sideways by k pixels from one row to the next, an edge of any width
            // crosses k of them.
            std::vector<int32_t> excess;
            int32_t lastLeft = -1, lastRight = -1;
            for (int32_t y = int32_t(f.frameY(state.horizonY + 4)); y < frame->height; ++y) {
                int32_t mixed = 0, left = -1, right = -1;
                for (int32_t x = 0; x < frame->width; ++x) {
                    const int32_t red = (frame->getPixel(x, y) >> 16) & 255;
                    mixed += red > 78 && red < 124;
                    if (red <= 78) {
                        right = x;
                        left = left < 0 ? x : left;
                    }
                }
                if (left >= 0 && lastLeft >= 0)
                    excess.push_back(mixed - std::abs(left - lastLeft) - std::abs(right - lastRight));
                lastLeft = left;
                lastRight = right;
            }
            ASSERT_GT(excess.size(), 100u) << number;
            std::sort(excess.begin(), excess.end());
            EXPECT_LE(excess[excess.size() / 2], 4) << number;
            EXPECT_LE(excess[excess.size() * 9 / 10], 4) << number;
        }
        auto tall = greyFrame(land, 1080, 1920);
        ASSERT_TRUE(tall);
        const Frame f = frameFor(1080, 1920);
        auto riverIn = [&](double v) {
            int32_t first = -1, last = -1;
            const int32_t y = int32_t(f.frameY(v));
            for (int32_t x = 0; x < tall->width; ++x)
                if (((tall->getPixel(x, y) >> 16) & 255) <= 78) {
                    last = x;
                    first = first < 0 ? x : first;
                }
            return std::pair<int32_t, int32_t>{first, last};
        };
        const auto bottom = riverIn(479.5);
        ASSERT_GE(bottom.first, 0) << number;
        if (bottom.first > 100 && bottom.second < tall->width - 100) {
            const auto below = riverIn(482.5);
            EXPECT_GE(below.first, 0) << number;
            EXPECT_NEAR(below.first, bottom.first, 60) << number;
        }
    }
}

} // namespace
