#pragma once
// skyvale-wayland's command line, GNU style (--name VALUE or --name=VALUE). Nothing here
// touches the compositor.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/saver_delay.h"

inline constexpr int32_t saverDelayMs = 3000;        // the Windows saver's pace
inline constexpr int32_t backgroundDelayMs = 600000; // a background changes slowly

struct WaylandOptions {
    bool background = false;      // the background layer, no input; else the saver on the overlay layer
    int32_t delayMs = saverDelayMs; // at most one new picture in this time
    std::optional<int32_t> number;  // always this picture
    bool classic = false;           // the catalogue picture centred with tiles, as the Windows saver shows it
    std::string output;             // cover only the output of this name; empty: every output
    bool verbose = false;           // a line per picture shown
    bool help = false;
    bool version = false;
};

struct ParsedWaylandOptions {
    int status = 0; // 0: run; 2: a usage error, described by message
    WaylandOptions options;
    std::string message;
};

// Reads the arguments after the program's name.
ParsedWaylandOptions parseWaylandOptions(const std::vector<std::string>& args);


extern const char* const waylandHelp;
