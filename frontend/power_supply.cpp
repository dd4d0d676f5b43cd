/*
 * Decides whether the machine runs on battery by walking the supply folders under a root. One
 * charger that is online settles the answer as no, while a battery counts only once the walk has
 * ended without an error.
 */
#include "frontend/power_supply.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace skyvale {

namespace {

// The first word of a one-line sysfs file, or "" when it cannot be read.
std::string firstWord(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

} // namespace

std::string powerSupplyRoot(const char* variable)
{
    return variable && *variable ? variable : "/sys/class/power_supply";
}

bool onBattery(const std::string& root)
{
    std::error_code error;
    bool battery = false;
    for (std::filesystem::directory_iterator supply(root, error), end; !error && supply != end;
         supply.increment(error)) {
        const std::string type = firstWord(supply->path() / "type");
        if (type == "Battery")
            battery = true;
        else if ((type == "Mains" || type == "USB") && firstWord(supply->path() / "online") == "1")
            return false;
    }
    // A failed open or step also ends the loop, so a battery seen before it is not enough.
    if (error)
        return false;
    return battery;
}

} // namespace skyvale
