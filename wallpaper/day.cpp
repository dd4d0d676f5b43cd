/*
 * Converts between dates as text and day counts since 1970-01-01, for a date the user typed and
 * for the local date now.
 */
#include "wallpaper/day.h"

#include <cstdio>
#include <ctime>

#include "frontend/local_date.h"
#include "skyvale/skyvale.h"

namespace skyvale {

std::optional<int64_t> parseDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // With these eight places known to be digits, the std::stoi calls below cannot throw.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int32_t year = std::stoi(text.substr(0, 4));
    const int32_t month = std::stoi(text.substr(5, 2));
    const int32_t day = std::stoi(text.substr(8, 2));
    // 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int32_t lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes lengths.
    if (month < 1 || month > 12 || day < 1 || day > lengths[month - 1])
        return std::nullopt;
    return daysSince1970(year, month, day);
}

int64_t today(std::string& text)
{
    // Text and count come from one clock reading, so they agree even around midnight.
    const LocalDate local = localDate(std::time(nullptr));
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.year, local.month, local.day);
    text = date;
    return daysSince1970(local.year, local.month, local.day);
}

} // namespace skyvale
