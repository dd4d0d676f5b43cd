#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ellipse.h"
#include "engine/ellipse_scaled.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "tests/scaled_canvas_fixture.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

constexpr uint32_t background = 0xC8C8C8;

struct Call {
    std::string name;
    int32_t x, y, radiusX, first, second, band, rotation, strength, clipX, clipY, clipRadius;
};

// The catalogue's calls: landscape craters (upright, wide), moon craters (turned, egg
// shaped, held to a disc) and a rock shadow; strengths raised so that each leaves a mark
// well above rounding.
const std::vector<Call> calls = {
    {"crater", 320, 300, 160, 20, 10, 4, 0, -8, 0, 0, 32767},
    {"moonCrater", 300, 150, 30, 24, 18, 3, 700, 8, 310, 160, 60},
    {"turnedPast1024", 250, 120, 26, 20, 12, 3, 1800, -8, 0, 0, 32767},
    {"rockShadow", 400, 330, 40, 10, 10, 4, 2020, -6, 0, 0, 32767},
    {"cutByBand", 320, 250, 60, 40, 30, 4, 0, 8, 0, 0, 32767},
};

class EllipseScaledTest : public SceneTest, public ::testing::WithParamInterface<Call> {
protected:
    PaintRecord record;

    // Paints the call at 640 x 480 on the grey background with the given form (k: 0 for
    // the outline) while recording it.
    void paintCatalogue(const Call& call, int32_t form)
    {
        ASSERT_TRUE(prepareTestScene(scene, 240, background));
        // Seeds whose first draw picks the wanted form.
        for (uint32_t seed = 1;; ++seed) {
            scene.seedRandom(seed);
            if ((drawAfter(scene.random.state, 0) & 1) == form)
                break;
        }
        scene.record = &record;
        brightenEllipse(scene, call.x, call.y, call.radiusX, call.first, call.second, call.band, call.rotation,
                        call.strength, call.clipX, call.clipY, call.clipRadius);
        scene.record = nullptr;
    }
};

// Reduced to catalogue pixels, the mark at a larger size leaves what the catalogue's mark
// leaves: the same total change, in the same places (compared over 4 x 4 blocks).
TEST_P(EllipseScaledTest, ReducesToTheCataloguesMark)
{
    const Call& call = GetParam();
    for (int32_t form = 0; form < 2; ++form) {
        record.clear();
        paintCatalogue(call, form);
        ASSERT_EQ(record.operations.size(), 1u);
        TestCanvas canvas(scene, 2560, 1920, background);
        canvas.paint(record);
        double catalogueChange = 0, scaledChange = 0;
        for (int32_t j = 0; j < 480; ++j)
            for (int32_t i = 0; i < 640; ++i) {
                catalogueChange += scene.image.at(i, j)[1] - 200.0;
                scaledChange += canvas.reduced(i, j, 1) - 200.0;
            }
        SCOPED_TRACE(call.name + (form ? " filled" : " outline"));
        EXPECT_GT(std::abs(catalogueChange), 200.0);
        EXPECT_NEAR(scaledChange, catalogueChange, 0.15 * std::abs(catalogueChange));
        // A displaced or misshapen mark differs by far more per block than this.
        const double blockChange = std::abs(catalogueChange) / (640.0 * 480.0 / 16);
        EXPECT_LT(blockDifference(scene.image, canvas, 0, 0, 640, 480, 4, 1), 0.5 * blockChange + 0.02)
            << "total " << catalogueChange;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, EllipseScaledTest, ::testing::ValuesIn(calls),
                         [](const ::testing::TestParamInfo<Call>& info) { return info.param.name; });

// At 3840 x 2880 the edge of a filled form runs from the background to the full factor
// within two pixels across, on rows and on columns, not in steps of the catalogue's
// six-pixel pixels.
TEST(EllipseScaled, FilledEdgeIsAntialiasedAtTheFramesResolution)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 100, background));
    TestCanvas canvas(*scene, 3840, 2880, background);
    EllipseMark mark;
    mark.centerX = 320;
    mark.centerY = 300;
    mark.radiusX = 60;
    mark.radiusYFirst = mark.radiusYSecond = 60;
    mark.rotation = 300;
    mark.band = 4;
    mark.factor = 200;
    paintEllipseMark(*canvas, mark);
    const int32_t inside = (200 * 200 + 128) >> 8;
    // Where the edge is steeper than 45 degrees to the line read: the middle rows and columns.
    const int32_t cx = int32_t(canvas.frame.frameX(320)), cy = int32_t(canvas.frame.frameY(301));
    const int32_t reach = int32_t(0.6 * 6 * 60);
    for (int32_t axis = 0; axis < 2; ++axis)
        for (int32_t k = -reach; k <= reach; k += 5) {
            int32_t partial = 0, full = 0;
            for (int32_t n = 0; n < 3840 && n < 2880; ++n) {
                const uint8_t v = axis == 0 ? canvas.image.at(n, cy + k)[0] : canvas.image.at(cx + k, n)[0];
                partial += v != 200 && v != inside;
                full += v == inside;
            }
            EXPECT_GT(full, 300);
            EXPECT_LE(partial, 4) << (axis ? "column " : "row ") << k;
        }
}

// In a frame wider than the core, a mark beyond the core's left edge paints there (the
// core's columns bound nothing), and the band's rows still hold it above.
TEST(EllipseScaled, MarksBeyondTheCoreArePaintedAndBandsHold)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 200, background));
    TestCanvas canvas(*scene, 5120, 1440, background); // scale 3, core from column 1600
    EllipseMark mark;
    mark.centerX = -200;
    mark.centerY = 200;
    mark.radiusX = 100;
    mark.radiusYFirst = mark.radiusYSecond = 30;
    mark.band = 4; // rows 200..479
    mark.factor = 128;
    paintEllipseMark(*canvas, mark);
    const int32_t column = int32_t(canvas.frame.frameX(-200));
    EXPECT_EQ(canvas.image.at(column, int32_t(canvas.frame.frameY(215)))[0], 100);
    EXPECT_EQ(canvas.image.at(column, int32_t(canvas.frame.frameY(195)))[0], 200);
}

// Sizes below the catalogue's (scale 1/2) paint the mark smaller, without trouble.
TEST(EllipseScaled, HalfScaleOutline)
{
    auto scene = newTestScene();
    ASSERT_TRUE(prepareTestScene(*scene, 100, background));
    TestCanvas canvas(*scene, 320, 240, background);
    EllipseMark mark;
    mark.centerX = 320;
    mark.centerY = 300;
    mark.radiusX = 100;
    mark.radiusYFirst = mark.radiusYSecond = 40;
    mark.band = 4;
    paintEllipseMark(*canvas, mark);
    int32_t changed = 0;
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x)
            changed += canvas.image.at(x, y)[0] != 200;
    EXPECT_GT(changed, 100);
    EXPECT_EQ(canvas.image.at(160, 150)[0], 200); // the outline's inside stays
}

} // namespace
