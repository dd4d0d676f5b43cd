// The landscape at other sizes against the catalogue picture: the composition holds the
// catalogue's land block by block and no rock the catalogue lacks, two sizes of one
// aspect show one picture, and tall frames go on toward the viewer with real detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "landscape/rock_field.h"
#include "landscape/rock_shadows_scaled.h"
#include "tests/landscape_scaled_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace second_round {

// Pictures whose set-up gives each kind by day and by night; the kind is forced.
struct Case {
    int32_t number;
    int kind;
};
const Case everyKind[] = {{19, 0}, {4, 0}, {0, 1}, {8, 1}, {2, 2}, {9, 2}, {3, 3}, {1, 3}};

struct Size {
    int32_t width, height;
};

// Mean colours of across x down blocks of block x block pixels from pixel (x0, y0), in one
// pass over their rows.
std::vector<MeanColour> blocksOf(const DibImage& image, int32_t x0, int32_t y0, int32_t block, int32_t across,
                                 int32_t down)
{
    std::vector<int64_t> sums(size_t(across) * size_t(down) * 3, 0);
    for (int32_t y = y0; y < y0 + block * down; ++y) {
        int64_t* cell = &sums[size_t((y - y0) / block) * size_t(across) * 3];
        const uint8_t* p = image.at(x0, y);
        for (int32_t i = 0; i < across; ++i, cell += 3)
            for (int32_t k = 0; k < block; ++k, p += 3) {
                cell[0] += p[2];
                cell[1] += p[1];
                cell[2] += p[0];
            }
    }
    std::vector<MeanColour> out(size_t(across) * size_t(down));
    const double n = double(block) * block;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {sums[3 * i] / n, sums[3 * i + 1] / n, sums[3 * i + 2] / n, block * block};
    return out;
}

// The frame's pixel block of a 16 x 16 catalogue block, and where the composition begins:
// whole pixels at the sizes the tests use.
int32_t wholePixels(double v)
{
    EXPECT_EQ(v, std::floor(v));
    return int32_t(v);
}

// The largest difference between two grids' cells, from cell `first` on; where, in *at.
double largestBlockDifference(const std::vector<MeanColour>& a, const std::vector<MeanColour>& b, size_t first,
                              size_t* at)
{
    double worst = 0;
    for (size_t i = first; i < a.size(); ++i)
        if (const double d = channelDistance(a[i], b[i]); d > worst) {
            worst = d;
            *at = i;
        }
    return worst;
}

// The composition of wide frames, reduced to the catalogue's size, against the catalogue
// picture in 16 x 16 blocks over the land (from 40 rows above the horizon, where ridges
// and terrain rise): a rock, crater or ridge the catalogue lacks, or one it has left out,
// changes a block by 40 levels and more; the frame's own grain and antialiasing by a few,
// and rock shadows, which merge where the catalogue's stack, by up to about 13.
TEST(LandscapeSecondRound, CompositionMatchesTheCatalogueBlockByBlock)
{
    for (const Case& c : everyKind) {
        RecordedLand land;
        ASSERT_TRUE(land.paint(c.number, c.kind));
        const int32_t firstRow = std::max(0, land.scene->state.horizonY - 40) / 16;
        const auto catalogue = blocksOf(land.scene->image, 0, 0, 16, 40, 30);
        // (3840 x 2160 is 1920 x 1080 enlarged: the next test holds the two to each other.)
        for (const Size& size : {Size{1920, 1080}, Size{5120, 1440}}) {
            auto frame = land.frame(size.width, size.height);
            ASSERT_TRUE(frame);
            const Frame f = frameFor(size.width, size.height);
            const auto blocks = blocksOf(*frame, wholePixels(f.originX), wholePixels(f.originY),
                                         wholePixels(16 * f.scale), 40, 30);
            size_t at = 0;
            const double worst = largestBlockDifference(blocks, catalogue, size_t(firstRow) * 40, &at);
            EXPECT_LT(worst, 16.0) << c.number << " kind " << c.kind << " at " << size.width << " x " << size.height
                                  << ": block " << at % 40 << ", " << at / 40;
        }
    }
}

// Two sizes of one aspect, reduced to the smaller one's 16 x 16 blocks over the whole
// frame, the continued land at the sides and below included. (A lake's mirror reads its
// rows with a random jitter: next to the test sky's bright disc that alone moves a block
// by up to about 8 levels; land laid out anew for each size moves blocks by 40 and more.)
TEST(LandscapeSecondRound, TwoSizesOfOneAspectAreOnePicture)
{
    struct Pair {
        Size small, large;
    };
    for (const Pair& pair : {Pair{{1920, 1080}, {3840, 2160}}, Pair{{1080, 1920}, {2160, 3840}}})
        for (const Case& c : everyKind) {
            RecordedLand land;
            ASSERT_TRUE(land.paint(c.number, c.kind));
            auto small = land.frame(pair.small.width, pair.small.height);
            auto large = land.frame(pair.large.width, pair.large.height);
            ASSERT_TRUE(small && large);
            // The smaller frame's 16 x 16 pixel blocks, twice as large in the larger one.
            const int32_t across = pair.small.width / 16, down = pair.small.height / 16;
            const auto a = blocksOf(*small, 0, 0, 16, across, down);
            const auto b = blocksOf(*large, 0, 0, 32, across, down);
            size_t at = 0;
            const double worst = largestBlockDifference(a, b, 0, &at);
            EXPECT_LT(worst, 9.0) << c.number << " kind " << c.kind << " at " << pair.small.width << " x "
                                  << pair.small.height << ": block " << at % size_t(across) << ", "
                                  << at / size_t(across);
        }
}

// Luminance in 4 x 4 frame-pixel cells over frame rows [y0, y1): the share of neighbouring
// cells (across and down) whose luminance differs by more than 5 levels. The cells average
// the per-pixel grain away; what is left are outlines, relief and shading.
double edgeShare(const DibImage& image, int32_t y0, int32_t y1)
{
    const int32_t across = image.width / 4, down = (y1 - y0) / 4;
    std::vector<double> cells(size_t(across) * size_t(down), 0.0);
    for (int32_t y = y0; y < y0 + 4 * down; ++y)
        for (int32_t x = 0; x < 4 * across; ++x) {
            const uint32_t p = image.getPixel(x, y);
            cells[size_t((y - y0) / 4) * size_t(across) + size_t(x / 4)] +=
                (0.3 * ((p >> 16) & 255) + 0.59 * ((p >> 8) & 255) + 0.11 * (p & 255)) / 16;
        }
    int32_t edges = 0, pairs = 0;
    for (int32_t j = 0; j + 1 < down; ++j)
        for (int32_t i = 0; i + 1 < across; ++i) {
            const double l = cells[size_t(j) * size_t(across) + size_t(i)];
            edges += std::fabs(l - cells[size_t(j) * size_t(across) + size_t(i) + 1]) > 5;
            edges += std::fabs(l - cells[size_t(j + 1) * size_t(across) + size_t(i)]) > 5;
            pairs += 2;
        }
    return pairs > 0 ? double(edges) / pairs : 0;
}

// A portrait frame's bottom fifth, below the composition, has detail comparable to the
// composition's land: hills their nearer ridges, terrain its relief, crater fields their
// rocks, pebbles and craters. (Nearer land is larger, so its edges are fewer per area than
// in the composition's, crowded toward the horizon: a fifth to a half of theirs; an empty
// foot has under a twentieth.)
TEST(LandscapeSecondRound, PortraitFramesGoOnTowardTheViewerWithDetail)
{
    for (const Case& c : everyKind) {
        if (c.kind == 3)
            continue; // a lake's water mirrors the sky, as smooth below as within
        RecordedLand land;
        ASSERT_TRUE(land.paint(c.number, c.kind));
        auto frame = land.frame(1080, 1920);
        ASSERT_TRUE(frame);
        const Frame f = frameFor(1080, 1920);
        const int32_t landTop = int32_t(f.frameY(land.scene->state.horizonY + 8));
        const double within = edgeShare(*frame, landTop, int32_t(f.frameY(480)));
        const double bottom = edgeShare(*frame, frame->height * 4 / 5, frame->height);
        EXPECT_GT(bottom, 0.15 * within) << c.number << " kind " << c.kind << ": " << bottom << " against " << within;
    }
}

// The rock field alone, painted on grey at 640 x 480 and recorded.
bool rocksOnGrey(RecordedLand& land, int32_t number)
{
    if (!land.scene || !prepareRealScene(*land.scene, number))
        return false;
    land.scene->state.landKind = LandKind::craters;
    fillTestImage(*land.scene, 0x808080);
    land.scene->record = &land.record;
    drawRockField(*land.scene);
    land.scene->record = nullptr;
    return true;
}

// Every 8 x 8 block of the composition where a wide frame shows rock, pebble or shadow
// lies next to one where the catalogue does (the frame's antialiased edges and longer
// shadows may spill a block across).
TEST(LandscapeSecondRound, TheCompositionHasNoRockTheCatalogueLacks)
{
    for (const int32_t number : {2, 9, 7277, 7882, 4524}) {
        RecordedLand land;
        ASSERT_TRUE(rocksOnGrey(land, number));
        const DibImage& catalogue = land.scene->image;
        std::vector<bool> rock(80 * 60, false);
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (catalogue.getPixel(x, y) != 0x808080)
                    rock[size_t(y / 8) * 80 + size_t(x / 8)] = true;
        auto rockNear = [&](int32_t i, int32_t j) {
            for (int32_t dj = -1; dj <= 1; ++dj)
                for (int32_t di = -1; di <= 1; ++di) {
                    const int32_t a = i + di, b = j + dj;
                    if (a >= 0 && a < 80 && b >= 0 && b < 60 && rock[size_t(b) * 80 + size_t(a)])
                        return true;
                }
            return false;
        };
        for (const Size& size : {Size{1920, 1080}, Size{3840, 2160}, Size{5120, 1440}}) {
            auto frame = greyFrame(land, size.width, size.height);
            ASSERT_TRUE(frame);
            const Frame f = frameFor(size.width, size.height);
            int32_t strays = 0;
            for (int32_t j = 0; j < 60; ++j)
                for (int32_t i = 0; i < 80; ++i)
                    if (changedShare(*frame, f, 8.0 * i, 8.0 * i + 8, 8.0 * j, 8.0 * j + 8) > 0.05 && !rockNear(i, j)) {
                        ++strays;
                        ADD_FAILURE() << number << " at " << size.width << " x " << size.height << ": block " << i
                                      << ", " << j;
                    }
            EXPECT_EQ(strays, 0);
        }
    }
}

// Two overlapping shadows on one grey: where they overlap the ground is as dark as under
// the darker one alone, not darker still; a rock painted between them takes the second
// shadow afresh.
TEST(LandscapeSecondRound, RockShadowsMergeWhereTheyOverlap)
{
    auto scene = newTestScene();
    ASSERT_TRUE(scene && prepareTestScene(*scene, 200, 0x808080));
    DibImage image;
    ASSERT_EQ(image.create(1920, 1440), ImageError::none);
    const Frame f = frameFor(1920, 1440);
    const GrainSource grain = GrainSource::forPicture(1, 1920, 1440);
    ScaledCanvas canvas{image, f, grain, scene->state, scene->palette, CancelToken{}};
    auto grey = [&] {
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                image.putPixel(x, y, 0x808080);
    };
    auto level = [&](double u, double v) {
        return int32_t(image.getPixel(int32_t(f.frameX(u)), int32_t(f.frameY(v))) & 255);
    };
    const RockShadow left{280, 300, 40, 10, 2020, 200}, right{320, 300, 40, 10, 2020, 210};
    RockShadows shadows;
    grey();
    shadows.begin(canvas);
    shadows.paint(canvas, left);
    const int32_t alone = level(300, 300);
    EXPECT_NEAR(alone, 128 * 200 / 256, 1);
    shadows.paint(canvas, right);
    EXPECT_EQ(level(300, 300), alone);   // the overlap
    EXPECT_NEAR(level(350, 300), 128 * 210 / 256, 1); // the second's own part
    EXPECT_EQ(level(280, 330), 128);     // outside both
    // A rock over the first shadow, then the second shadow over the rock.
    grey();
    shadows.begin(canvas);
    shadows.paint(canvas, left);
    for (int32_t y = int32_t(f.frameY(295)); y < int32_t(f.frameY(305)); ++y)
        for (int32_t x = int32_t(f.frameX(295)); x < int32_t(f.frameX(305)); ++x) {
            image.putPixel(x, y, 0xC0C0C0);
            shadows.cover(x, y, 1);
        }
    shadows.paint(canvas, right);
    EXPECT_NEAR(level(300, 300), 192 * 210 / 256, 1);
    shadows.release();
}

// The mean step between horizontal neighbours over rows [y0, y1) of an image, per channel.
double neighbourStep(const DibImage& image, int32_t y0, int32_t y1)
{
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = 0; x + 1 < image.width; ++x)
            for (int32_t k = 0; k < 3; ++k, ++count)
                sum += std::abs(int32_t(image.at(x, y)[k]) - int32_t(image.at(x + 1, y)[k]));
    return count > 0 ? sum / double(count) : 0;
}

// Below the catalogue's size the land's grain is in proportion: at 320 x 240 its pixels
// differ from their neighbours about as much as those of the catalogue picture halved by
// averaging (full-strength grain at every pixel differs nearly twice as much).
TEST(LandscapeSecondRound, GrainBelowTheCataloguesSizeIsInProportion)
{
    for (const Case& c : everyKind) {
        if (c.kind == 3)
            continue; // a lake's water mirrors the test sky, which has no grain
        RecordedLand land;
        ASSERT_TRUE(land.paint(c.number, c.kind));
        auto small = land.frame(320, 240);
        ASSERT_TRUE(small);
        DibImage halved;
        ASSERT_EQ(halved.create(320, 240), ImageError::none);
        const DibImage& catalogue = land.scene->image;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x)
                for (int32_t k = 0; k < 3; ++k)
                    halved.at(x, y)[k] = uint8_t((catalogue.at(2 * x, 2 * y)[k] + catalogue.at(2 * x + 1, 2 * y)[k] +
                                                  catalogue.at(2 * x, 2 * y + 1)[k] +
                                                  catalogue.at(2 * x + 1, 2 * y + 1)[k] + 2) /
                                                 4);
        // The nearer half of the ground, below the ridges and the far terrain.
        const int32_t y0 = (land.scene->state.horizonY + 480) / 4;
        const double frame = neighbourStep(*small, y0, 240), reduced = neighbourStep(halved, y0, 240);
        EXPECT_LT(frame, 1.35 * reduced + 0.3) << c.number << " kind " << c.kind << ": " << frame << " against "
                                               << reduced;
        EXPECT_GT(frame, 0.5 * reduced) << c.number << " kind " << c.kind;
    }
}

} // namespace second_round
