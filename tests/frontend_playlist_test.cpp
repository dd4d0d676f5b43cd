#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <set>
#include <vector>

#include "frontend/local_date.h"
#include "frontend/playlist.h"
#include "skyvale/skyvale.h"

using namespace skyvale;

namespace {

// One round of the core's: the monitors marked in `repaint` get their next numbers, drawn
// in the monitors' order as the core draws them (those on show first, then this round's).
void round(Playlist& list, std::vector<int32_t>& onShow, const std::vector<bool>& repaint)
{
    std::vector<int32_t> avoid;
    const bool all = std::all_of(repaint.begin(), repaint.end(), [](bool r) { return r; });
    for (size_t m = 0; m < onShow.size(); ++m)
        if (onShow[m] >= 0 && (all || !repaint[m]))
            avoid.push_back(onShow[m]);
    const size_t firstFirm = all ? avoid.size() : 0;
    std::vector<int32_t> next = onShow;
    for (size_t m = 0; m < onShow.size(); ++m)
        if (repaint[m]) {
            next[m] = list.next(0, avoid, firstFirm);
            avoid.push_back(next[m]);
        }
    onShow = next;
}

std::vector<int32_t> draws(Playlist& list, int count)
{
    std::vector<int32_t> onShow{-1};
    std::vector<int32_t> seen;
    for (int i = 0; i < count; ++i) {
        round(list, onShow, {true});
        seen.push_back(onShow[0]);
    }
    return seen;
}

} // namespace

TEST(Playlist, PlaysTheListInTurnOnOneMonitorAndOnSeveral)
{
    Playlist one({100, 200, 300}, false, std::nullopt, 1);
    EXPECT_EQ(draws(one, 7), (std::vector<int32_t>{100, 200, 300, 100, 200, 300, 100}));
    Playlist single({100}, false, std::nullopt, 1);
    EXPECT_EQ(draws(single, 3), (std::vector<int32_t>{100, 100, 100}));

    // Each monitor the next one, the list going on round after round.
    Playlist three({1, 2, 3}, false, std::nullopt, 1);
    std::vector<int32_t> onShow{-1, -1};
    std::vector<std::vector<int32_t>> rounds;
    for (int i = 0; i < 4; ++i) {
        round(three, onShow, {true, true});
        rounds.push_back(onShow);
    }
    EXPECT_EQ(rounds, (std::vector<std::vector<int32_t>>{{1, 2}, {3, 1}, {2, 3}, {1, 2}}));

    // A monitor added while another keeps its picture: it gets one not on show there.
    Playlist pair({5, 6}, false, std::nullopt, 1);
    onShow = {-1};
    round(pair, onShow, {true});
    onShow.push_back(-1);
    round(pair, onShow, {false, true});
    EXPECT_EQ(onShow, (std::vector<int32_t>{5, 6}));
    onShow.push_back(-1);
    round(pair, onShow, {false, false, true}); // too few numbers: one shows twice
    EXPECT_EQ(onShow.size(), 3u);
}

// Whatever the list's order, its length and the monitors' changes, no number is on two
// monitors at once while the list has as many numbers as there are monitors.
TEST(Playlist, NeverTheSameOnTwoMonitorsWhenTheListHasEnough)
{
    for (bool shuffle : {false, true})
        for (size_t monitors = 2; monitors <= 4; ++monitors)
            for (size_t extra = 0; extra <= 2; ++extra) {
                std::vector<int32_t> numbers(monitors + extra);
                std::iota(numbers.begin(), numbers.end(), 40);
                Playlist list(numbers, shuffle, std::nullopt, 7);
                std::vector<int32_t> onShow(monitors, -1);
                for (int i = 0; i < 60; ++i) {
                    // Mostly every monitor, now and then one alone (a monitor new or resized).
                    std::vector<bool> repaint(monitors, i % 5 != 4);
                    if (i % 5 == 4)
                        repaint[size_t(i) % monitors] = true;
                    round(list, onShow, repaint);
                    const std::set<int32_t> distinct(onShow.begin(), onShow.end());
                    ASSERT_EQ(distinct.size(), monitors)
                        << "shuffle " << shuffle << ", " << monitors << " monitors, " << numbers.size()
                        << " numbers, round " << i;
                }
            }
}

TEST(Playlist, ShuffleCoversEveryNumberOncePerPassInANewOrder)
{
    std::vector<int32_t> numbers(12);
    std::iota(numbers.begin(), numbers.end(), 300);
    Playlist list(numbers, true, std::nullopt, 12345);
    const std::vector<int32_t> seen = draws(list, 5 * 12);
    std::set<std::vector<int32_t>> orders;
    for (size_t pass = 0; pass < 5; ++pass) {
        std::vector<int32_t> order(seen.begin() + std::ptrdiff_t(12 * pass), seen.begin() + std::ptrdiff_t(12 * pass + 12));
        orders.insert(order);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, numbers) << "pass " << pass;
    }
    EXPECT_EQ(orders.size(), 5u); // every pass in an order of its own
    // Never the picture just shown again, not even across a pass's end.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]) << i;
    // Another seed, another order; without a list, every picture.
    Playlist other(numbers, true, std::nullopt, 54321);
    EXPECT_NE(draws(other, 12), std::vector<int32_t>(seen.begin(), seen.begin() + 12));
    Playlist everything({}, true, std::nullopt, 3);
    std::vector<int32_t> all = draws(everything, largestImageNumber + 1);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 0);
    EXPECT_EQ(all.back(), largestImageNumber);
}

TEST(Playlist, DailyStartsWithTheDaysPictureThenGoesOnInTurn)
{
    Playlist inList({5, 10, 15, 20}, false, 15, 1);
    EXPECT_EQ(draws(inList, 6), (std::vector<int32_t>{15, 20, 5, 10, 15, 20}));
    Playlist notInList({5, 10}, false, 7, 1);
    EXPECT_EQ(draws(notInList, 4), (std::vector<int32_t>{7, 5, 10, 5}));
    Playlist catalogue({}, false, largestImageNumber - 1, 1);
    EXPECT_EQ(draws(catalogue, 4), (std::vector<int32_t>{largestImageNumber - 1, largestImageNumber, 0, 1}));
    Playlist shuffled({1, 2, 3, 4}, true, 9, 1);
    std::vector<int32_t> seen = draws(shuffled, 5);
    EXPECT_EQ(seen.front(), 9);
    std::sort(seen.begin() + 1, seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{9, 1, 2, 3, 4}));

    // The day is the local one: the same instant is a day later fourteen hours east.
    const std::time_t noonOfTheFirst = std::time_t(daysSince1970(2024, 3, 1)) * 86400 + 12 * 3600;
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(localDaysSince1970(noonOfTheFirst), daysSince1970(2024, 3, 1));
    setenv("TZ", "EAST-14", 1);
    tzset();
    EXPECT_EQ(localDaysSince1970(noonOfTheFirst), daysSince1970(2024, 3, 2));
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(Playlist, WithoutChoicesTheClockPicksNeverANumberOnShow)
{
    Playlist clock;
    EXPECT_TRUE(clock.fromClock());
    EXPECT_FALSE(Playlist({1}, false, std::nullopt, 1).fromClock());
    const int32_t drawn = imageNumberFromTicks(123456);
    EXPECT_EQ(clock.next(123456, {}, 0), drawn);
    const int32_t stepped = clock.next(123456, {drawn}, 1);
    EXPECT_NE(stepped, drawn);
    EXPECT_EQ(stepped, drawn == largestImageNumber ? 0 : drawn + 1);
}
