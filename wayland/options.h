#pragma once
// skyvale-wayland's command line, GNU style (--name VALUE or --name=VALUE). Nothing here
// touches the compositor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/saver_delay.h"
#include "frontend/saver_usage.h"

namespace skyvale {

inline constexpr int32_t backgroundDelayMs = 600000; // a background changes slowly

// --delay, --fade, --number, --classic, --help and --version, the playlist and the battery
// delay, and what only this saver has.
struct WaylandOptions : SaverChoices {
    bool background = false; // the background layer, no input; else the saver on the overlay layer
    std::string output;      // cover only the output of this name; empty: every output
    bool verbose = false;    // a line per picture shown
};

struct ParsedWaylandOptions {
    int status = 0; // 0: run; 2: a usage error, described by message
    WaylandOptions options;
    std::string message;
};

// Reads the arguments after the program's name.
ParsedWaylandOptions parseWaylandOptions(const std::vector<std::string>& args);


extern const char* const waylandHelp;

} // namespace skyvale
