#pragma once
// Whether the machine runs on its battery, as the kernel's power-supply class tells it: a
// folder per supply, each with a `type` file (Battery, Mains, USB, ...) and, for chargers,
// an `online` file (1 while it supplies power).
#include <string>

namespace skyvale {

// Where the savers read the power supplies: $SKYVALE_POWER_SUPPLY when set (given as
// `variable`, null when unset; tests name a folder of their own), else the kernel's class.
std::string powerSupplyRoot(const char* variable);

// True when `root` holds a battery and no Mains or USB supply that is online. A folder that
// cannot be read, or holds no battery, counts as mains: a saver then does all it can.
bool onBattery(const std::string& root);

} // namespace skyvale
