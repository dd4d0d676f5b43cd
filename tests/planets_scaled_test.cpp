#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "planets/big_planet.h"
#include "planets/disc_rows_scaled.h"
#include "planets/moons.h"
#include "planets/sphere.h"
#include "planets/surface_texture.h"
#include "tests/scaled_canvas_fixture.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t skyColour = 0x304060;

struct Planets {
    int32_t number;
    bool day;
    bool sun;
};

// Real pictures' set-ups (giant bodies and large planets, with and without a sun, by day
// and by night); the planets are painted over a plain sky while recording.
// A texture of radius 120 on a grey scene, painted while recording.
bool recordTexture(Scene& scene, PaintRecord& record)
{
    if (!prepareTestScene(scene, 470, 0xC0C0C0))
        return false;
    scene.seedRandom(77);
    scene.record = &record;
    drawSurfaceTexture(scene, 320, 240, 120, 0);
    scene.record = nullptr;
    return true;
}

const std::vector<Planets> pictures = {
    {108, false, true}, {12345, true, true}, {1, false, false}, {9, false, false}, {2, true, true},
    {6, false, true},   {12, true, true},    {10, true, false},
};

class PlanetsScaledTest : public SceneTest, public ::testing::WithParamInterface<Planets> {
protected:
    PaintRecord record;

    void paintPlanets(int32_t number)
    {
        ASSERT_TRUE(prepareRealScene(scene, number));
        fillTestImage(scene, skyColour);
        scene.record = &record;
        drawBigPlanet(scene);
        drawMoons(scene);
        scene.record = nullptr;
    }
};

// Reduced to the catalogue's pixels over 8 x 8 blocks, the planets at 1920 x 1440 and
// 3840 x 2160 are the catalogue's planets above the horizon (the land covers the rest):
// shading, terminator, texture, bands and craters in the same places and of the same
// brightness.
TEST_P(PlanetsScaledTest, ReduceToTheCataloguesPlanets)
{
    const Planets& picture = GetParam();
    paintPlanets(picture.number);
    ASSERT_EQ(scene.state.isDay != 0, picture.day);
    ASSERT_EQ(scene.state.hasSun != 0, picture.sun);
    double plain = 0;
    for (int32_t ch = 0; ch < 3; ++ch) {
        TestCanvas empty(scene, 640, 480, skyColour);
        plain += blockDifference(scene.image, empty, 0, 0, 640, scene.state.horizonY, 8, ch);
    }
    ASSERT_GT(plain, 1.0) << "the planets leave too little to compare";
    for (const auto& size : {std::pair<int32_t, int32_t>{1920, 1440}, {3840, 2160}}) {
        TestCanvas canvas(scene, size.first, size.second, skyColour, picture.number);
        canvas.paint(record);
        double difference = 0;
        for (int32_t ch = 0; ch < 3; ++ch)
            difference += blockDifference(scene.image, canvas, 0, 0, 640, scene.state.horizonY, 8, ch);
        EXPECT_LT(difference, 0.08 * plain + 0.3) << size.first << " x " << size.second << ", plain " << plain;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlanetsScaledTest, ::testing::ValuesIn(pictures),
                         [](const ::testing::TestParamInfo<Planets>& info) {
                             return "picture" + std::to_string(info.param.number);
                         });

// A lit sphere at night at 3840 x 2880 (six frame pixels to a catalogue pixel): on every
// row, the limb and the terminator lie on smooth curves, never in steps of six pixels
// (an upscale's) nor in teeth.
TEST(SphereScaled, LimbAndTerminatorAreSmoothAt4K)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 470, 0));
    scene->state.isDay = 0;
    scene->state.hasSun = 1;
    setPaletteRange(*scene, 64, 95, [](int32_t i) { return uint32_t(0x404040 + (i - 64) * 0x040404); });
    PaintRecord record;
    scene->record = &record;
    // Terminator at index 75: about a third of the way across.
    shadeSphere(*scene, 320, 240, 150, 64, 95, 75, 4);
    scene->record = nullptr;
    TestCanvas canvas(*scene, 3840, 2880, 0);
    canvas.paint(record);
    const double cx = canvas.frame.frameX(320.5), cy = canvas.frame.frameY(240.5), edge = 6 * 149.5;
    std::vector<int32_t> terminator;
    for (int32_t y = int32_t(cy - 0.9 * edge); y < int32_t(cy + 0.9 * edge); ++y) {
        const double dy = y + 0.5 - cy;
        const double half = std::sqrt(edge * edge - dy * dy);
        // The right limb: the last pixel that is more than half covered.
        int32_t last = -1;
        for (int32_t x = 0; x < 3840; ++x)
            if (canvas.image.at(x, y)[0] >= 0x20)
                last = x;
        ASSERT_GE(last, 0);
        EXPECT_NEAR(last + 0.5, cx + half, 1.5) << "row " << y;
        // The terminator: the first lit pixel from the left.
        int32_t first = -1;
        for (int32_t x = int32_t(cx - half) + 2; x < 3840 && first < 0; ++x)
            if (canvas.image.at(x, y)[0] != 0)
                first = x;
        terminator.push_back(first);
    }
    int32_t worst = 0;
    for (size_t i = 1; i + 1 < terminator.size(); ++i)
        worst = std::max(worst, std::abs(terminator[i + 1] - 2 * terminator[i] + terminator[i - 1]));
    EXPECT_LE(worst, 3) << "the terminator jumps between rows";
}

// Below the catalogue's size a sphere's dither and its terminator are as grainy as the
// catalogue's sphere reduced: by day (the backdrop dithered behind the terminator) and by
// night, the lit side and the terminator's band.
TEST(SphereScaled, GrainAt320x240IsTheCatalogueReduced)
{
    for (int32_t day : {0, 1}) {
        SCOPED_TRACE(day ? "day" : "night");
        auto scene = newTestScene();
        ASSERT_TRUE(prepareTestScene(*scene, 470, 0));
        scene->state.isDay = day;
        scene->state.hasSun = 1;
        scene->state.noiseLevel = 3;
        seedAndFillPool(*scene, 99);
        setPaletteRange(*scene, 32, 63, [](int32_t i) { return uint32_t(0x203040 + (i - 32) * 0x020202); });
        setPaletteRange(*scene, 64, 95, [](int32_t i) { return uint32_t(0x404040 + (i - 64) * 0x040404); });
        PaintRecord record;
        scene->record = &record;
        shadeSphere(*scene, 320, 240, 150, 64, 95, 75, 6);
        scene->record = nullptr;
        TestCanvas canvas(*scene, 320, 240, 0);
        canvas.paint(record);
        // Rows through the middle of the disc, the terminator about a third of the way across.
        for (int32_t ch = 0; ch < 3; ++ch) {
            expectGrainAsReduced(scene->image, canvas, 100, 90, 220, 150, ch, 0.5, 0.3);
            // The light block by block, against a sphere of 60 levels' range.
            EXPECT_LT(blockDifference(scene->image, canvas, 200, 180, 440, 300, 8, ch), 2.5);
        }
    }
}

// A body that the catalogue frame cuts shows more of itself beyond the core: to the left
// in a wide frame (a planet clamped to the left column), above it in a tall one (a moon
// scattered above the top row).
TEST(SphereScaled, BodiesContinueBeyondTheCore)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 400, 0));
    setPaletteRange(*scene, 64, 127, [](int32_t) { return uint32_t(0x808080); });
    PaintRecord record;
    scene->record = &record;
    shadeSphere(*scene, 0, 200, 100, 64, 95, 0, 3);
    shadeSphere(*scene, 400, -10, 40, 96, 127, 0, 2);
    scene->record = nullptr;

    TestCanvas wide(*scene, 2560, 1440, 0); // core from column 320 at scale 3
    wide.paint(record);
    EXPECT_NE(wide.image.getPixel(int32_t(wide.frame.frameX(-60)), int32_t(wide.frame.frameY(200))), 0u);
    EXPECT_EQ(wide.image.getPixel(int32_t(wide.frame.frameX(-110)), int32_t(wide.frame.frameY(200))), 0u);

    TestCanvas tall(*scene, 1080, 1920, 0); // core from row 555 at scale 1.6875
    tall.paint(record);
    EXPECT_NE(tall.image.getPixel(int32_t(tall.frame.frameX(400)), int32_t(tall.frame.frameY(-30))), 0u);
    EXPECT_EQ(tall.image.getPixel(int32_t(tall.frame.frameX(400)), int32_t(tall.frame.frameY(-60))), 0u);

    // Smaller than the catalogue: the same discs, smaller.
    TestCanvas small(*scene, 320, 240, 0);
    small.paint(record);
    EXPECT_NE(small.image.getPixel(20, 100), 0u);
    EXPECT_EQ(small.image.getPixel(60, 100), 0u);
}

// At 3840 x 2880 the texture varies within each catalogue pixel (finer swirls, not the
// catalogue's texels stretched), and reduced over 8 x 8 blocks it darkens the disc as
// the catalogue's texture does.
TEST(SurfaceTextureScaled, DetailFinerThanTheCataloguesPixels)
{
    auto scene = newTestScene();
    PaintRecord record;
    ASSERT_TRUE(recordTexture(*scene, record));
    ASSERT_EQ(record.operations.size(), 1u);
    TestCanvas canvas(*scene, 3840, 2880, 0xC0C0C0);
    canvas.paint(record);

    double difference = 0, darkening = 0;
    for (int32_t by = 160; by < 320; by += 8)
        for (int32_t bx = 240; bx < 400; bx += 8) {
            double a = 0, b = 0;
            for (int32_t j = by; j < by + 8; ++j)
                for (int32_t i = bx; i < bx + 8; ++i) {
                    a += scene->image.at(i, j)[1];
                    b += canvas.reduced(i, j, 1);
                }
            difference += std::abs(a - b) / 64;
            darkening += (0xC0 * 64 - a) / 64;
        }
    EXPECT_GT(darkening, 400 * 10.0);
    EXPECT_LT(difference, 0.12 * darkening);

    // Within a catalogue pixel, neighbouring frame pixels differ: far more than the 1/6 of
    // the catalogue's step per pixel that a smooth stretch of its texture would show.
    double within = 0, across = 0;
    for (int32_t j = 200; j < 280; ++j)
        for (int32_t i = 280; i < 360; ++i) {
            const int32_t x = int32_t(canvas.frame.frameX(i)), y = int32_t(canvas.frame.frameY(j));
            for (int32_t k = 0; k < 5; ++k)
                within += std::abs(canvas.image.at(x + k + 1, y + 2)[1] - canvas.image.at(x + k, y + 2)[1]);
            across += std::abs(scene->image.at(i + 1, j)[1] - scene->image.at(i, j)[1]);
        }
    EXPECT_GT(within / 5, 3 * across / 6) << "no detail below the catalogue's pixels";
}

// Below the catalogue's size the detail finer than its pixels averages out: at 320 x 240
// the texture is as grainy as the catalogue's texture reduced, its darkening the same.
TEST(SurfaceTextureScaled, At320x240AsGrainyAsTheCatalogueReduced)
{
    auto scene = newTestScene();
    PaintRecord record;
    ASSERT_TRUE(recordTexture(*scene, record));
    TestCanvas canvas(*scene, 320, 240, 0xC0C0C0);
    canvas.paint(record);
    expectGrainAsReduced(scene->image, canvas, 110, 80, 210, 160, 1, 0.5, 0.5);
    EXPECT_LT(blockDifference(scene->image, canvas, 220, 160, 420, 320, 8, 1), 2.0);
}

// The pixels a disc painter visits: each once, row by row, inside the image and above
// the catalogue's horizon, weighted so that they add up to the disc's area; a cancelled
// canvas stops at the next row that is a multiple of 16.
TEST(DiscRows, CoverTheDiscAboveTheHorizonUntilCancelled)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 300, 0));
    TestCanvas canvas(*scene, 1920, 1440, 0); // scale 3, no margins
    struct Visit {
        int32_t rows = 0, lastRow = -1, lastColumn = -1;
        double area = 0;
        bool inOrder = true, inside = true;
    };
    auto visit = [&](const planets::FrameDisc& disc) {
        Visit v;
        disc.forEachRow(*canvas, [&](const planets::DiscRow& row) {
            v.inOrder = v.inOrder && row.y > v.lastRow;
            v.lastRow = row.y;
            ++v.rows;
            int32_t previous = row.x0 - 1;
            disc.forEachPixel(canvas.image, row, [&](int32_t x, uint8_t* p, double fdx, double coverage) {
                v.inOrder = v.inOrder && x > previous && p == canvas.image.at(x, row.y) && fdx == x + 0.5 - disc.fx;
                v.inside = v.inside && x >= 0 && x < canvas.image.width && coverage > 0 && coverage <= 1;
                previous = x;
                v.lastColumn = std::max(v.lastColumn, x);
                v.area += coverage;
            });
        });
        return v;
    };
    const double pi = 3.141592653589793;

    // Wholly inside: the area of a circle through the rim's middle, 39.5 catalogue pixels.
    const Visit whole = visit(planets::FrameDisc(canvas.frame, 200, 150, 40));
    EXPECT_TRUE(whole.inOrder);
    EXPECT_TRUE(whole.inside);
    EXPECT_NEAR(whole.area, pi * 118.5 * 118.5, 0.001 * pi * 118.5 * 118.5);

    // Cut by the left side and the horizon: the rows stop above row 300's top edge.
    const Visit cut = visit(planets::FrameDisc(canvas.frame, 0, 290, 40));
    EXPECT_TRUE(cut.inOrder);
    EXPECT_TRUE(cut.inside);
    EXPECT_EQ(cut.lastRow, 899);
    EXPECT_LT(cut.area, whole.area / 2);
    EXPECT_GT(cut.area, whole.area / 4);
    EXPECT_TRUE(visit(planets::FrameDisc(canvas.frame, 200, 340, 40)).rows == 0) << "below the horizon";
    EXPECT_TRUE(visit(planets::FrameDisc(canvas.frame, -50, 150, 40)).rows == 0) << "beyond the left side";

    // The disc's rows start at 333: cancelled, it stops before row 336.
    std::atomic<int32_t> flags{1};
    canvas.canvas->cancel.flags = &flags;
    const Visit cancelled = visit(planets::FrameDisc(canvas.frame, 200, 150, 40));
    EXPECT_EQ(cancelled.rows, 3); // 332 is beyond the rim
    EXPECT_EQ(cancelled.lastRow, 335);
}

} // namespace
