// The sky below the catalogue's size: at 320 x 240 the dithered gradient and the speckled
// lights are as grainy as the catalogue picture reduced, not a full-strength dither per
// pixel, and their light is the catalogue's block by block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "sky/sky.h"
#include "sky/glow_scaled.h"
#include "tests/scaled_canvas_fixture.h"
#include "tests/scene_fixture.h"

TEST(ReducedGrain, TheSkyAt320x240IsTheCatalogueReduced)
{
    int32_t tried = 0;
    for (int32_t n = 0; n < 400 && tried < 3; ++n) {
        auto scene = newTestScene();
        ASSERT_TRUE(prepareRealScene(*scene, n));
        if (!scene->state.isDay || scene->state.noiseLevel < 2 || scene->state.horizonY < 200)
            continue;
        ++tried;
        SCOPED_TRACE("picture " + std::to_string(n));
        PaintRecord record;
        scene->record = &record;
        drawSkyGradient(*scene, 63, 32, scene->state.noiseLevel);
        scene->record = nullptr;
        TestCanvas canvas(*scene, 320, 240, 0);
        canvas.paint(record);
        const int32_t rows = scene->state.horizonY / 2 - 2;
        for (int32_t ch = 0; ch < 3; ++ch) {
            expectGrainAsReduced(scene->image, canvas, 0, 0, 320, rows, ch, 0.6, 0);
        }
    }
    EXPECT_EQ(tried, 3);
}

// Speckled light (a speckled sun's, a comet tail's hits): at 320 x 240 each hit lands as a
// quarter of a hit, so the speckles average out as the catalogue's four pixels do, and the
// light is the catalogue's.
TEST(ReducedGrain, SpeckledLightAt320x240IsTheCatalogueReduced)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 400, 0x707070));
    std::vector<Hit> hits;
    uint32_t state = 12345;
    auto unit = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) * (1.0 / 16777216.0);
    };
    // Denser towards the centre, as a speckled sun's.
    for (int32_t k = 0; k < 20000; ++k) {
        const double r = 60 * unit(), a = 6.283185307179586 * unit();
        const double u = 320 + r * std::cos(a), v = 200 + r * std::sin(a);
        hits.push_back({float(u), float(v)});
        scene->image.scalePixel(int32_t(u), int32_t(v), 275);
    }
    PaintRecord record;
    scene->record = &record;
    recordHits(*scene, hits, 275, 400);
    scene->record = nullptr;
    TestCanvas canvas(*scene, 320, 240, 0x707070);
    canvas.paint(record);
    expectGrainAsReduced(scene->image, canvas, 130, 70, 190, 130, 1, 0.6, 1.0);
    for (int32_t ch = 0; ch < 3; ++ch)
        EXPECT_LT(blockDifference(scene->image, canvas, 256, 136, 384, 264, 8, ch), 2.0);
}
