#pragma once
// What the saver's command line asks for. Platform-free so that it can be tested
// anywhere; the Windows runtime acts on the result.
#include <cstdint>

namespace skyvale {

enum class SaverMode {
    configure,      // the settings dialog
    fullScreen,     // the saver covering the screen
    preview,        // the saver inside another program's window
    changePassword, // nothing to do on current systems
};

// Who owns the settings dialog.
enum class DialogOwner {
    none,       // started without arguments
    foreground, // "c" without a window handle
    given,      // "c:HANDLE"
};

struct SaverCommand {
    SaverMode mode = SaverMode::configure;
    DialogOwner owner = DialogOwner::none;
    uint64_t window = 0; // the decimal handle after the switch, 0 when absent
};

// The whole process command line, program name first (quoted or not).
SaverCommand parseSaverCommand(const char* commandLine);

// The saver window's own test: scanning the whole line from its start, is there a
// "/" directly followed by "s" or "S"? A dash does not count here.
bool commandLineHasSlashS(const char* commandLine);

} // namespace skyvale
