/*
 * Checks how monitors are laid out inside one window that covers the desktop. Each monitor is
 * moved from desktop to client coordinates, cut to what the window covers, and given a picture
 * rectangle and the tiles that fill the border. Two tables go through one helper that compares the
 * results, and a last test holds a single monitor against the functions for a whole screen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "windows/logic/monitor_layout.h"

using namespace skyvale;

namespace {

// What a monitor's placement must be: its part of the client area, the picture, and
// the border tiles (how many, the first and the last).
struct Expected {
    // Client coordinates: the window's top left corner has been taken off, so a monitor at x -800
    // in a window starting at -800 begins at 0.
    PixelRect monitor;
    PixelRect scene;
    // Written as columns times rows in the tables; 0 where the picture fills the monitor, and then
    // the two origins below are not compared.
    size_t tiles;
    TileOrigin firstTile;
    TileOrigin lastTile;
};

struct LayoutCase {
    const char* name;
    std::vector<PixelRect> monitors; // desktop coordinates
    PixelRect client;                // desktop coordinates
    // In the order expected back, which need not be the order in which the monitors are listed.
    std::vector<Expected> placements;
};

void expectPlacements(const LayoutCase& c)
{
    SCOPED_TRACE(c.name);
    const std::vector<MonitorPlacement> got = placeMonitors(c.monitors, c.client);
    // Fatal, because the loop indexes both lists with the same counter.
    ASSERT_EQ(got.size(), c.placements.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected& want = c.placements[i];
        EXPECT_EQ(got[i].monitor, want.monitor);
        EXPECT_EQ(got[i].scene, want.scene);
        ASSERT_EQ(got[i].tiles.size(), want.tiles);
        // Asking an empty list for its first or last element is undefined, so the corners are
        // compared only when there are tiles.
        if (want.tiles > 0) {
            EXPECT_EQ(got[i].tiles.front(), want.firstTile);
            EXPECT_EQ(got[i].tiles.back(), want.lastTile);
        }
    }
}

TEST(MonitorLayout, EachMonitorIsPresentedAsAScreenOfItsOwn)
{
    // The scene is 640x480 and a tile 64x64. On 1024x768 the picture starts at (1024 - 640) / 2 =
    // 192 and (768 - 480) / 2 = 144, with 16 x 12 tiles. On 800x600 a part tile still counts,
    // giving 13 x 10, the last at 12 * 64 and 9 * 64 from the monitor's corner. In these cases the
    // monitor at desktop (0, 0) comes first in the result, wherever it is listed.
    const LayoutCase cases[] = {
        {"one monitor", {{0, 0, 1024, 768}}, {0, 0, 1024, 768},
         {{{0, 0, 1024, 768}, {192, 144, 832, 624}, 16 * 12, {0, 0}, {960, 704}}}},
        {"a smaller one to the right, tiles from its own corner",
         {{0, 0, 1024, 768}, {1024, 0, 1824, 600}},
         {0, 0, 1824, 768},
         {{{0, 0, 1024, 768}, {192, 144, 832, 624}, 16 * 12, {0, 0}, {960, 704}},
          {{1024, 0, 1824, 600}, {1104, 60, 1744, 540}, 13 * 10, {1024, 0}, {1792, 576}}}},
        {"to the left: negative desktop coordinates, the primary listed last",
         {{-800, 168, 0, 768}, {0, 0, 1024, 768}},
         {-800, 0, 1024, 768},
         {{{800, 0, 1824, 768}, {992, 144, 1632, 624}, 16 * 12, {800, 0}, {1760, 704}},
          {{0, 168, 800, 768}, {80, 228, 720, 708}, 13 * 10, {0, 168}, {768, 744}}}},
        {"above, exactly the scene's size: stretched, no tiles",
         {{0, 0, 1024, 768}, {0, -480, 640, 0}},
         {0, -480, 1024, 768},
         {{{0, 480, 1024, 1248}, {192, 624, 832, 1104}, 16 * 12, {0, 480}, {960, 1184}},
          {{0, 0, 640, 480}, {0, 0, 640, 480}, 0, {}, {}}}},
        {"below, smaller than the scene: the picture shrunk to it",
         {{0, 0, 640, 480}, {100, 480, 420, 720}},
         {0, 0, 640, 720},
         {{{0, 0, 640, 480}, {0, 0, 640, 480}, 0, {}, {}}, {{100, 480, 420, 720}, {100, 480, 420, 720}, 0, {}, {}}}},
        {"wider but not taller: stretched down, centred across",
         {{0, 0, 1280, 400}}, {0, 0, 1280, 400},
         {{{0, 0, 1280, 400}, {320, 0, 960, 400}, 20 * 7, {0, 0}, {1216, 384}}}},
        {"three in a row, the primary in the middle",
         {{-640, 0, 0, 480}, {0, 0, 800, 600}, {800, 0, 1440, 480}},
         {-640, 0, 1440, 600},
         {{{640, 0, 1440, 600}, {720, 60, 1360, 540}, 13 * 10, {640, 0}, {1408, 576}},
          {{0, 0, 640, 480}, {0, 0, 640, 480}, 0, {}, {}},
          {{1440, 0, 2080, 480}, {1440, 0, 2080, 480}, 0, {}, {}}}},
    };
    for (const LayoutCase& c : cases)
        expectPlacements(c);
}

TEST(MonitorLayout, OnlyWhatTheWindowCovers)
{
    // Before the window is fitted to a changed desktop, a monitor may lie partly or
    // wholly outside it: the part inside is presented, the rest is not.
    const LayoutCase cases[] = {
        {"a new monitor half outside", {{0, 0, 1024, 768}, {1024, 0, 2048, 768}}, {0, 0, 1536, 768},
         {{{0, 0, 1024, 768}, {192, 144, 832, 624}, 16 * 12, {0, 0}, {960, 704}},
          {{1024, 0, 1536, 768}, {1024, 144, 1536, 624}, 8 * 12, {1024, 0}, {1472, 704}}}},
        {"a monitor wholly outside, one touching the edge", {{0, 0, 640, 480}, {640, 0, 1280, 480}, {-640, 0, 0, 480}},
         {0, 0, 640, 480}, {{{0, 0, 640, 480}, {0, 0, 640, 480}, 0, {}, {}}}},
        {"no monitor shows: the whole client area is one", {{2000, 0, 2640, 480}}, {0, 0, 1024, 768},
         {{{0, 0, 1024, 768}, {192, 144, 832, 624}, 16 * 12, {0, 0}, {960, 704}}}},
        {"none listed, a window away from the origin", {}, {-300, 50, 340, 530},
         {{{0, 0, 640, 480}, {0, 0, 640, 480}, 0, {}, {}}}},
    };
    // In the half-covered case the cut comes before the layout: 512 of 1024 columns remain,
    // narrower than the scene, so the picture takes that full width and 8 columns of tiles. A
    // monitor that only touches the window's edge gets no placement.
    for (const LayoutCase& c : cases)
        expectPlacements(c);
}

TEST(MonitorLayout, OneMonitorIsLaidOutAsTheWholeScreenWas)
{
    // The screens begin at (0, 0), so right and bottom are also width and height. The 641x481 one
    // is a single pixel larger than the scene each way.
    for (const PixelRect screen : {PixelRect{0, 0, 1024, 768}, PixelRect{0, 0, 800, 600}, PixelRect{0, 0, 641, 481},
                                   PixelRect{0, 0, 1920, 1080}}) {
        const std::vector<MonitorPlacement> got = placeMonitors({screen}, screen);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].scene, sceneRectFor(screen.right, screen.bottom));
        EXPECT_EQ(got[0].tiles, borderTileOrigins(screen.right, screen.bottom));
    }
}

} // namespace
