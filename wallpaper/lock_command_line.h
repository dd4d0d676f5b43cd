#pragma once
// The lock command's arguments, read into what to do; swaylock's own options come after "--".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyvale {

struct LockOptions {
    std::optional<int32_t> number; // N; neither it nor --daily: the pictures after the wallpaper's
    bool daily = false;
    bool dateGiven = false;
    std::string date; // --date as given, checked by the command
    bool dryRun = false;
    std::vector<std::string> swaylock; // after "--", passed on as they are
};

// Reads the arguments after "lock": 0 with options filled, 2 after saying what is wrong,
// or -1 after printing the help.
int parseLockOptions(const std::vector<std::string>& args, LockOptions& options);

} // namespace skyvale
