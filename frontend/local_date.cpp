/*
 * Breaks a moment into the user's local calendar date, and derives the day count from that same
 * date.
 */
#include "frontend/local_date.h"

#include "skyvale/skyvale.h"

namespace skyvale {

LocalDate localDate(std::time_t when)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int64_t localDaysSince1970(std::time_t when)
{
    const LocalDate date = localDate(when);
    return daysSince1970(date.year, date.month, date.day);
}

} // namespace skyvale
