// Fuzzes the saver's command-line parsing with whole command lines, as Windows
// hands them over (program name first, quoted or not).
#include <cstddef>
#include <cstdint>
#include <string>

#include "windows/logic/saver_command.h"

using namespace skyvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const SaverCommand command = parseSaverCommand(line.c_str());
    (void)commandLineHasSlashS(line.c_str());
    // A handle comes only with the modes and owner that take one.
    if (command.window != 0 && command.mode != SaverMode::preview && command.mode != SaverMode::changePassword &&
        command.owner != DialogOwner::given)
        __builtin_trap();
    // The handle is read exactly: its digits stand in the line as they are.
    if (command.window != 0 && line.find(std::to_string(command.window)) == std::string::npos)
        __builtin_trap();
    return 0;
}
