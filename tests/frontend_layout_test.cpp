/*
 * Checks the layout of a window's client area at fixed sizes: where the 640 x 480 picture goes,
 * whether a margin is left around it, and at which origins the 64-pixel border tiles start.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "frontend/scene_layout.h"

using namespace skyvale;

namespace {

// `rect` holds the left, top, right and bottom edges, not a size: 832 - 192 = 640.
struct RectCase {
    int32_t width, height;
    PixelRect rect;
    bool margin;
};

TEST(SceneRect, CentresOrStretchesEachDimension)
{
    // Each dimension goes by itself: 800 x 480 leaves (800 - 640) >> 1 = 80 at the left and
    // nothing above.
    const RectCase cases[] = {
        {640, 480, {0, 0, 640, 480}, false},
        {152, 112, {0, 0, 152, 112}, false}, // a preview window: shrunk to fit
        {1024, 768, {192, 144, 832, 624}, true},
        {800, 480, {80, 0, 720, 480}, true},
        {640, 600, {0, 60, 640, 540}, true},
        {641, 481, {0, 0, 640, 480}, true}, // (1 >> 1) = 0: left edge stays
        {1920, 1080, {640, 300, 1280, 780}, true},
    };
    for (const RectCase& c : cases) {
        EXPECT_EQ(sceneRectFor(c.width, c.height), c.rect) << c.width << "x" << c.height;
        EXPECT_EQ(clientNeedsMargin(c.width, c.height), c.margin) << c.width << "x" << c.height;
    }
}

TEST(BorderTiles, CoverTheClientAreaColumnByColumn)
{
    const auto tiles = borderTileOrigins(1024, 768);
    ASSERT_EQ(tiles.size(), 16u * 12u);
    EXPECT_EQ(tiles[0], (TileOrigin{0, 0}));
    EXPECT_EQ(tiles[1], (TileOrigin{0, 64}));
    EXPECT_EQ(tiles[12], (TileOrigin{64, 0}));
    EXPECT_EQ(tiles.back(), (TileOrigin{960, 704}));

    // A partial last row and column still get a tile each (clipped by the device).
    const auto strips = borderTileOrigins(800, 480);
    // 800 / 64 = 12.5 and 480 / 64 = 7.5 round up to 13 columns and 8 rows.
    ASSERT_EQ(strips.size(), 13u * 8u);
    EXPECT_EQ(strips.back(), (TileOrigin{768, 448}));
    std::set<std::pair<int32_t, int32_t>> unique;
    for (const auto& t : strips)
        unique.insert({t.x, t.y});
    EXPECT_EQ(unique.size(), strips.size());

    EXPECT_TRUE(borderTileOrigins(0, 0).empty());
}

} // namespace
