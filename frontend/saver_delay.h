#pragma once
// A saver's delay between pictures as people type it: seconds, with up to three decimals
// ("3", "1.5", ".5", "2."), the same for every saver.
#include <cstdint>
#include <optional>
#include <string>

namespace skyvale {

inline constexpr int32_t largestDelayMs = 86400 * 1000; // a day

// The delay in milliseconds, or nothing for anything else or more than a day.
inline std::optional<int32_t> parseDelayMs(const std::string& text)
{
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    auto digits = [](const std::string& s) {
        for (char c : s)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction) || fraction.size() > 3)
        return std::nullopt;
    int64_t ms = 0;
    for (char c : whole) {
        ms = ms * 10 + (c - '0');
        if (ms > largestDelayMs / 1000)
            return std::nullopt;
    }
    ms *= 1000;
    int64_t scale = 100;
    for (char c : fraction) {
        ms += (c - '0') * scale;
        scale /= 10;
    }
    if (ms > largestDelayMs)
        return std::nullopt;
    return int32_t(ms);
}

} // namespace skyvale
