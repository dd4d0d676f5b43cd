#pragma once
// sway's active outputs as swaymsg lists them, each at its size in pixels: for the
// wallpaper and the lock screen alike.
#include <string>
#include <vector>

#include "wallpaper/plan.h"

namespace skyvale {

// False with a message when swaymsg is missing, fails or answers what sway does not.
bool findSwayOutputs(std::vector<Monitor>& monitors, std::string& error);
// The same, and each output also as its rectangle in sway's layout, which a scale shrinks
// (the space a picture over all of them is laid out in).
bool findSwayOutputs(std::vector<Monitor>& monitors, std::vector<Monitor>& laidOut, std::string& error);

} // namespace skyvale
