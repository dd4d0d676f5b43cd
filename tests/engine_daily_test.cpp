/*
 * Checks the two steps from a calendar date to its picture: the date becomes a day count from
 * 1970, and that count becomes a picture number. Known dates pin both steps, and long runs of days
 * show that numbers do not repeat.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skyvale/skyvale.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

TEST(DailyPicture, DatesGiveTheirDaysAndNumbers)
{
    struct Case {
        int32_t year, month, day;
        int64_t days;
        int32_t number;
    };
    // Leap days, century rules, the epoch and a day before it.
    const Case cases[] = {
        {1970, 1, 1, 0, 12345},     {1969, 12, 31, -1, 3044},    {2000, 2, 29, 11016, 6625},
        {2000, 3, 1, 11017, 15926}, {1900, 3, 1, -25508, 2757}, {2026, 12, 25, 20812, 24181},
        {2100, 2, 28, 47540, 10493}, {2100, 3, 1, 47541, 19794},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_EQ(daysSince1970(c.year, c.month, c.day), c.days);
        EXPECT_EQ(dailyPictureNumber(c.days), c.number);
    }
}

TEST(DailyPicture, AnyRunOf32768DaysGivesEveryNumberOnce)
{
    for (int64_t start : {int64_t{0}, int64_t{20812}, int64_t{-40000}, int64_t{1} << 40}) {
        std::vector<bool> seen(32768, false);
        for (int64_t d = start; d < start + 32768; ++d) {
            const int32_t n = dailyPictureNumber(d);
            // The range checks must come first and be fatal, because n indexes seen. With 32768
            // slots and no repeats, 32768 days fill every slot, so no final search for gaps is
            // needed.
            ASSERT_GE(n, 0);
            ASSERT_LE(n, largestImageNumber);
            ASSERT_FALSE(seen[n]) << "day " << d << " repeats " << n;
            seen[n] = true;
        }
    }
}

} // namespace
