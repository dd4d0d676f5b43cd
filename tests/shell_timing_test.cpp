#include <gtest/gtest.h>

#include <vector>

#include "shell/logic/show_clock.h"

namespace {

// A tick count that only moves when the waiter sleeps.
struct FakeClock {
    uint32_t now;
    std::vector<uint32_t> sleeps;
};

uint32_t waitOn(const ShowClock& clock, FakeClock& fake)
{
    return waitUntilDue(
        clock, [&] { return fake.now; },
        [&](uint32_t ms) {
            fake.sleeps.push_back(ms);
            fake.now += ms;
        });
}

TEST(ShowClock, FirstPictureAtOnceThenEveryThreeSecondsInFiftyMsPolls)
{
    ShowClock clock;
    FakeClock fake{0x90000000u, {}}; // past 2^31: a plain signed test on 0 would stall
    EXPECT_EQ(waitOn(clock, fake), 0x90000000u);
    EXPECT_TRUE(fake.sleeps.empty());

    clock.shown(fake.now);
    fake.now += 1210; // generating the next picture took 1.21 s
    const uint32_t shownAt = waitOn(clock, fake);
    EXPECT_EQ(shownAt, 0x90000000u + 3010u); // the first poll at or past the mark
    EXPECT_EQ(fake.sleeps.size(), 36u);
    for (uint32_t ms : fake.sleeps)
        EXPECT_EQ(ms, showPollMs);

    // A picture that took longer than the interval is shown as soon as it is ready.
    clock.shown(shownAt);
    fake.sleeps.clear();
    fake.now += 4000;
    EXPECT_EQ(waitOn(clock, fake), shownAt + 4000);
    EXPECT_TRUE(fake.sleeps.empty());
}

TEST(ShowClock, WaitsAcrossTheTickCountWrap)
{
    ShowClock clock;
    clock.shown(0xFFFFFF00u); // due at 0x00000AB8 after the wrap
    EXPECT_FALSE(clock.due(0xFFFFFFFFu));
    EXPECT_FALSE(clock.due(0x00000AB7u));
    EXPECT_TRUE(clock.due(0x00000AB8u));

    FakeClock fake{0x00000010u, {}};
    EXPECT_EQ(waitOn(clock, fake), 0x10u + 55u * 50u); // first poll past 0xAB8

    // The count wraps after the mark without the mark wrapping: an unsigned "now <
    // mark" test would hold the picture for 49 days; this one shows it at once.
    ShowClock late;
    late.shown(0xFFFFF348u); // due at 0xFFFFFF00
    EXPECT_FALSE(late.due(0xFFFFFEFFu));
    EXPECT_TRUE(late.due(0x00000010u));
}

TEST(MouseQuiet, SignedDifferenceAcrossTheWrap)
{
    EXPECT_TRUE(mouseStillQuiet(1000, 1500));
    EXPECT_TRUE(mouseStillQuiet(1499, 1500));
    EXPECT_FALSE(mouseStillQuiet(1500, 1500));
    EXPECT_FALSE(mouseStillQuiet(9000, 1500));
    // The mark is 0x1F4 = 500 ticks ahead although it is the smaller number.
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
