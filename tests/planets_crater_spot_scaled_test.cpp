// Moon craters at a frame's resolution: the soft spots the catalogue's grain makes of
// them, at 4K and 8K, with no ring and no straight edge; and the marks read ahead of the
// catalogue's draws are the ones it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/ellipse.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "planets/crater_spot_scaled.h"
#include "planets/moons.h"
#include "tests/scaled_canvas_fixture.h"
#include "tests/scene_fixture.h"

namespace {

constexpr uint32_t craterGrey = 0x969696;

struct CraterCase {
    const char* what;
    int32_t distance; // from the moon's centre, catalogue pixels
    int32_t size;
    int32_t rim;
};

} // namespace

// Along every ray from a crater's centre its level turns at most once (a spot, dark or lit,
// then the surface: a ring would turn twice), and no two neighbouring pixels, across or
// down, differ by more than a few levels (no edge, no chord). Rim and floor together, near
// the centre and near the limb (seen edge-on, its halves unequal).
TEST(CraterSpotScaled, CratersAreSoftSpotsAt4KAnd8K)
{
    const CraterCase cases[] = {
        {"a large crater with its rim", 0, 30, 1},
        {"a small crater", 40, 8, 0},
        {"a crater near the limb", 120, 24, 1},
    };
    const struct {
        int32_t width, height;
    } sizes[] = {{3840, 2160}, {7680, 4320}};
    for (const CraterCase& k : cases)
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(size.width));
            auto scene = newTestScene();
            ASSERT_TRUE(prepareTestScene(*scene, 470, craterGrey));
            seedAndFillPool(*scene, 77, 0);
            PaintRecord record;
            scene->record = &record;
            const int32_t moonX = 320, moonY = 240, moonRadius = 150, angle = 300;
            drawMoonCrater(*scene, k.distance, angle, k.size, moonRadius, moonX, moonY, k.rim, 6);
            scene->record = nullptr;
            ASSERT_EQ(record.operations.size(), 1u) << "the crater is one spot";
            TestCanvas canvas(*scene, size.width, size.height, craterGrey);
            canvas.paint(record);
            const Frame& f = canvas.frame;
            const double cu = moonX + 0.5 + k.distance * std::cos(angle * M_PI / 1024),
                         cv = moonY + 0.5 + k.distance * std::sin(angle * M_PI / 1024);
            auto level = [&](double u, double v) {
                return int32_t(canvas.image.at(int32_t(f.frameX(u)), int32_t(f.frameY(v)))[1]);
            };
            auto insideMoon = [&](double u, double v) {
                return std::hypot(u - moonX - 0.5, v - moonY - 0.5) < moonRadius - 2;
            };
            int32_t changed = 0;
            for (int32_t ray = 0; ray < 32; ++ray) {
                const double dx = std::cos(ray * M_PI / 16), dy = std::sin(ray * M_PI / 16);
                int32_t turns = 0, direction = 0, last = level(cu, cv);
                for (double r = 0; r < k.size + 6; r += 1 / f.scale) {
                    const double u = cu + r * dx, v = cv + r * dy;
                    if (!insideMoon(u, v))
                        break;
                    const int32_t now = level(u, v);
                    changed += now != 0x96;
                    // Steps of one level are the rounding's; a turn is a change of way by more.
                    if (std::abs(now - last) < 2)
                        continue;
                    const int32_t way = now > last ? 1 : -1;
                    turns += direction != 0 && way != direction;
                    direction = way;
                    last = now;
                }
                EXPECT_LE(turns, 1) << "a ring along ray " << ray;
            }
            EXPECT_GT(changed, 0) << "no crater";
            int32_t steepest = 0;
            const int32_t x0 = int32_t(f.frameX(cu - k.size - 4)), x1 = int32_t(f.frameX(cu + k.size + 4));
            const int32_t y0 = int32_t(f.frameY(cv - k.size - 4)), y1 = int32_t(f.frameY(cv + k.size + 4));
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    if (!insideMoon(f.catalogueX(x), f.catalogueY(y)) || !insideMoon(f.catalogueX(x + 1), f.catalogueY(y + 1)))
                        continue;
                    const int32_t here = canvas.image.at(x, y)[1];
                    steepest = std::max({steepest, std::abs(canvas.image.at(x + 1, y)[1] - here),
                                         std::abs(canvas.image.at(x, y + 1)[1] - here)});
                }
            EXPECT_LE(steepest, 3) << "a hard edge";
        }
}

// The mark read ahead is the catalogue's: an outline costs one draw and a fill two, and a
// fill scales the pixels it covers by the factor read.
TEST(CraterSpotScaled, TheMarksReadAheadAreTheCataloguesOwn)
{
    int32_t outlines = 0, fills = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto scene = newTestScene();
        ASSERT_TRUE(prepareTestScene(*scene, 470, 0x646464));
        seedAndFillPool(*scene, seed, 0);
        const CraterPart part = predictCraterPart(*scene, 320, 200, 12, 10, 10, 512, -5);
        RandomGenerator oneDraw = scene->random;
        oneDraw.next();
        brightenEllipse(*scene, 320, 200, 12, 10, 10, 3, 512, -5, 320, 200, 100);
        if (part.factor == 0) {
            ++outlines;
            EXPECT_EQ(scene->random.state, oneDraw.state);
        } else {
            ++fills;
            EXPECT_NE(scene->random.state, oneDraw.state);
            EXPECT_EQ(scene->image.at(320, 200)[1], (100 * part.factor + 128) >> 8);
        }
    }
    EXPECT_GT(outlines, 5);
    EXPECT_GT(fills, 5);
}
