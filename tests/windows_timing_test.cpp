/*
 * Pins two small helpers at their edges: a tick comparison that must survive 32-bit wraparound,
 * and a pointer threshold where four pixels still count as rest.
 */
#include <gtest/gtest.h>

#include "windows/logic/show_clock.h"

using namespace skyvale;

namespace {

TEST(MouseQuiet, SignedDifferenceAcrossTheWrap)
{
    EXPECT_TRUE(mouseStillQuiet(1000, 1500));
    EXPECT_TRUE(mouseStillQuiet(1499, 1500));
    EXPECT_FALSE(mouseStillQuiet(1500, 1500));
    EXPECT_FALSE(mouseStillQuiet(9000, 1500));
    // 0xFFFFFF00 lies 500 ticks before 0xF4 modulo 2^32; a plain less-than would answer false.
    EXPECT_TRUE(mouseStillQuiet(0xFFFFFF00u, 0x000000F4u)); // the mark wrapped
    EXPECT_FALSE(mouseStillQuiet(0x000000F4u, 0x000000F4u));
}

TEST(MouseMove, OnlyMoreThanAFewPixelsCounts)
{
    EXPECT_FALSE(mouseMovedFar(100, 100, 100, 100));
    EXPECT_FALSE(mouseMovedFar(100, 100, 104, 96));
    EXPECT_TRUE(mouseMovedFar(100, 100, 105, 100));
    EXPECT_TRUE(mouseMovedFar(100, 100, 100, 95));
    EXPECT_TRUE(mouseMovedFar(0, 0, 400, 300));
}

} // namespace
