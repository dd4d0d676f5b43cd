// Sparkles at a frame's resolution: a glow burst (a comet's head, a bright galaxy star)
// keeps the catalogue's four-point cross at 4K, its arms crisp and its disc smooth, and
// the galaxy's cross-shaped stars keep their arms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "sky/comet.h"
#include "sky/glow_scaled.h"
#include "tests/scaled_canvas_fixture.h"
#include "tests/scene_fixture.h"

namespace {

// The green level of the frame pixel at catalogue point (u, v).
int32_t sparkleLevel(const TestCanvas& canvas, double u, double v)
{
    const int32_t x = int32_t(std::floor(canvas.frame.frameX(u))), y = int32_t(std::floor(canvas.frame.frameY(v)));
    return canvas.image.at(x, y)[1];
}

struct BurstCase {
    const char* what;
    int32_t maxRadius;
    int32_t factor;
    uint32_t background;
};

} // namespace

TEST(SparkleScaled, ABurstKeepsItsFourPointCrossAt4K)
{
    const BurstCase cases[] = {
        {"a comet's head by day", 20, 270, 0x646464},
        {"a bright galaxy star by night", 17, 265, 0x2A5A2A},
    };
    for (const BurstCase& b : cases) {
        SCOPED_TRACE(b.what);
        auto scene = newTestScene();
        ASSERT_TRUE(prepareTestScene(*scene, 300, b.background));
        scene->state.isDay = 1;
        scene->state.sunX = 601; // two passes of rings (sunX & 3 picks their number)
        seedAndFillPool(*scene, 4321, 11);
        PaintRecord record;
        scene->record = &record;
        const int32_t cx = 320, cy = 150;
        glowBurst(*scene, cx, cy, 0, b.maxRadius, b.factor);
        scene->record = nullptr;
        TestCanvas canvas(*scene, 3840, 2160, b.background);
        canvas.paint(record);
        const int32_t ground = sparkleLevel(canvas, 0.5, 10.5);

        // Light along each arm, well above the disc beside it at the same distance, and
        // back to the disc one catalogue pixel off the arm (crisp, not a smear). Further
        // out the catalogue's own arms fade into the disc's noise.
        const double c = cx + 0.5, m = cy + 0.5;
        for (int32_t d = 3; d <= b.maxRadius / 2; d += 2) {
            SCOPED_TRACE("at " + std::to_string(d) + " catalogue pixels");
            const double diagonal = d / std::sqrt(2.0);
            for (const auto& [ax, ay] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int32_t arm = sparkleLevel(canvas, c + ax * d, m + ay * d);
                const int32_t disc = sparkleLevel(canvas, c + (ax + ay) * diagonal, m + (ay - ax) * diagonal);
                const int32_t beside = sparkleLevel(canvas, c + ax * d + ay * 1.3, m + ay * d + ax * 1.3);
                EXPECT_GE(arm - disc, 3) << "no arm along (" << ax << ", " << ay << "): " << arm << " against " << disc;
                EXPECT_LE(beside - disc, (arm - disc) / 3) << "the arm along (" << ax << ", " << ay << ") is smeared";
                EXPECT_GT(disc, ground) << "no disc";
            }
        }
        // The disc between the arms is smooth at the frame's resolution: no speckles (its
        // steep fall near the centre is a gradient, so the test is its curvature).
        const double px = 1 / canvas.frame.scale;
        int32_t worst = 0;
        for (double v = m + 2; v < m + b.maxRadius * 0.6; v += px)
            for (double u = c + 2; u < c + b.maxRadius * 0.6; u += px)
                worst = std::max(worst, std::abs(sparkleLevel(canvas, u - px, v) - 2 * sparkleLevel(canvas, u, v) +
                                                 sparkleLevel(canvas, u + px, v)));
        EXPECT_LE(worst, 4) << "speckled";
        // Beyond its last ring and one pixel more the burst leaves the sky alone.
        EXPECT_EQ(sparkleLevel(canvas, c + b.maxRadius + 2, m + 3), ground);
        // The catalogue's light, reduced block by block.
        for (int32_t ch = 0; ch < 3; ++ch)
            EXPECT_LT(blockDifference(scene->image, canvas, cx - 24, cy - 24, cx + 24, cy + 24, 8, ch), 1.5);
    }
}

// A galaxy star of five pixels in a cross, at 4K: the centre and the four arms lit with
// the catalogue's light, the pixels between the arms dark, the edges one frame pixel soft.
TEST(SparkleScaled, AGalaxyCrossStarKeepsItsArmsAt4K)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 300, 0));
    std::vector<GlowSpot> spots;
    const int32_t x = 200, y = 100;
    const struct {
        int32_t dx, dy;
        float light;
    } pixels[] = {{0, 0, 120}, {-1, 0, 60}, {1, 0, 60}, {0, -1, 60}, {0, 1, 60}};
    for (const auto& p : pixels)
        spots.push_back({float(x + p.dx + 0.5), float(y + p.dy + 0.5), 0, p.light, p.light, p.light, true});
    TestCanvas canvas(*scene, 3840, 2160, 0);
    paintGlowField(*canvas, spots);
    // A catalogue pixel's edge falls inside a frame pixel at 4.5 to one, so some light of an
    // arm's end goes to its neighbours: a few levels, where a round star puts a fifth of
    // its centre's light between the arms.
    double total = 0;
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            total += canvas.reduced(x + dx, y + dy, 1);
    EXPECT_NEAR(total, 360, 1);
    for (const auto& p : pixels)
        EXPECT_NEAR(canvas.reduced(x + p.dx, y + p.dy, 1), p.light, 8) << p.dx << ", " << p.dy;
    for (int32_t dx : {-1, 1})
        for (int32_t dy : {-1, 1})
            EXPECT_LT(canvas.reduced(x + dx, y + dy, 1), 10) << "light between the arms at " << dx << ", " << dy;
    // Across the arm's end: full inside, nothing one frame pixel past the square.
    const Frame& f = canvas.frame;
    const int32_t row = int32_t(f.frameY(y + 0.5));
    const int32_t end = int32_t(std::floor(f.frameX(x + 2.0)));
    EXPECT_EQ(canvas.image.at(end - 2, row)[1], 60);
    EXPECT_EQ(canvas.image.at(end + 1, row)[1], 0);
}
