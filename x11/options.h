#pragma once
// The screen saver's command line, read the way screen-saver modules read theirs: one
// or two leading dashes, single-dash long names (-root, -window-id), no abbreviations.
// Nothing here touches the display.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/saver_delay.h"
#include "frontend/saver_usage.h"

namespace skyvale {

enum class DrawTarget {
    OwnWindow, // a top-level window of its own (-window, the default)
    Root,      // the root window, or the one the saver daemon names (-root)
    WindowId,  // an existing window (-window-id ID)
};

// -delay, -fade, -number, -classic, -help and -version, the playlist and the battery delay,
// and what only this saver has.
struct SaverOptions : SaverChoices {
    DrawTarget target = DrawTarget::OwnWindow;
    unsigned long windowId = 0; // -window-id
    bool sharedMemory = true;   // -no-shm: plain image transfers even where MIT-SHM is offered
    std::string display;        // -display; empty: $DISPLAY
};

struct ParsedSaverOptions {
    int status = 0; // 0: run; 2: a usage error, described by message
    SaverOptions options;
    std::string message;
};

// Reads the arguments after the program's name.
ParsedSaverOptions parseSaverOptions(const std::vector<std::string>& args);

// A window ID, hexadecimal with 0x or decimal, as X prints them; not 0.
std::optional<unsigned long> parseWindowId(const std::string& text);


// Which window -root means: the one in $XSCREENSAVER_WINDOW (given as `named`, null when
// unset) or, with none named, the root window (nullopt with ok set). ok is false when the
// variable holds no window ID.
struct RootChoice {
    bool ok = true;
    std::optional<unsigned long> window;
};
RootChoice chooseRootWindow(const char* named);

extern const char* const saverHelp;

} // namespace skyvale
