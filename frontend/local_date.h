#pragma once
// The calendar date where the user is: the day whose picture the picture of the day is.
#include <cstdint>
#include <ctime>

namespace skyvale {

struct LocalDate {
    int32_t year = 1970;
    int32_t month = 1; // 1..12
    int32_t day = 1;   // 1..31
};

// The local date of `when`.
LocalDate localDate(std::time_t when);
// The same as days since 1970-01-01.
int64_t localDaysSince1970(std::time_t when);

} // namespace skyvale
