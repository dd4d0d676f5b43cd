#pragma once
// The day whose picture --daily shows.
#include <cstdint>
#include <optional>
#include <string>

namespace skyvale {

// A date YYYY-MM-DD of the Gregorian calendar, as days since 1970-01-01; nullopt for
// anything else (a 30 February, a missing zero).
std::optional<int64_t> parseDate(const std::string& text);

// Today's local date as days since 1970-01-01, and in text as YYYY-MM-DD.
int64_t today(std::string& text);

} // namespace skyvale
