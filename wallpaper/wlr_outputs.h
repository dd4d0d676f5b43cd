#pragma once
// The outputs of a wlroots compositor other than sway, as wlr-randr lists them through
// the compositor's output management: the test of a wlroots compositor, too.
#include <string>
#include <vector>

#include "wallpaper/plan.h"

namespace skyvale {

// The enabled outputs with a current mode in wlr-randr's listing, each at its size in
// pixels, turned as the output is. False with a message when the text lists none.
bool readWlrRandr(const std::string& text, std::vector<Monitor>& monitors, std::string& error);

// Runs wlr-randr; false with a message when it is missing or the compositor has no
// output management (it is not a wlroots one).
bool findWlrOutputs(std::vector<Monitor>& monitors, std::string& error);

} // namespace skyvale
