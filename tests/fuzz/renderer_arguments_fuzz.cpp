// Fuzzes the renderer's whole argument parse: the input, split at NUL bytes, is the
// argument list. Nothing is rendered or written; a parse that breaks its own
// promises (a picture outside the catalogue, a usage error without a message) traps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "skyvale/skyvale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    const ParsedCommandLine parsed = parseCommandLine(args);
    const CommandLine& line = parsed.line;
    if (parsed.status == 2) {
        if (parsed.message.empty() || (!parsed.onlyMessage && line.help.empty()))
            __builtin_trap();
        return 0;
    }
    if (parsed.status != 0 || line.help.empty())
        __builtin_trap();
    if (line.command == Command::Help)
        return 0;
    if (line.first < 0 || line.last < line.first || line.last > largestImageNumber || line.jobs < 0)
        __builtin_trap();
    // Only ranges and the search (over the whole catalogue) span more than one picture.
    const bool spans =
        line.command == Command::RenderRange || line.command == Command::Hash || line.command == Command::Find;
    if (!spans && line.first != line.last)
        __builtin_trap();
    if ((line.command == Command::Render && line.folder != ".") || line.folder.empty())
        __builtin_trap();
    // Only sheets and hashes take lists, inside the catalogue and no longer than their bound.
    if (!line.numbers.empty() && line.command != Command::Sheet && line.command != Command::Hash)
        __builtin_trap();
    if (line.numbers.size() > (line.command == Command::Sheet ? largestSheet : largestHashList))
        __builtin_trap();
    for (int32_t n : line.numbers)
        if (n < 0 || n > largestImageNumber || (line.command == Command::Hash && (n < line.first || n > line.last)))
            __builtin_trap();
    return 0;
}
