// Fuzzes the renderer's whole argument parse: the input, split at NUL bytes, is the
// argument list. Nothing is rendered or written; a parse that breaks its own
// promises (a picture outside the catalogue, a usage error without a message) traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "skyvale/skyvale.h"

using namespace skyvale;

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
        if (parsed.message.empty() || line.help.empty())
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
    if (line.numbers.size() > (line.command == Command::Sheet ? largestSheet : largestHashList) ||
        (line.command == Command::Sheet && line.numbersListed < line.numbers.size() && !line.numbersFromInput))
        __builtin_trap();
    // Flags mean what they say: one given is set, and a flag given a value ("--day=false")
    // never parses.
    auto has = [&](const char* word) { return std::find(args.begin(), args.end(), word) != args.end(); };
    for (const std::string& a : args)
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            const std::string flag = a.substr(0, a.find('='));
            for (const char* f : {"--day", "--night", "--galaxy", "--no-galaxy", "--planets", "--no-planets",
                                  "--giant", "--count", "--json", "--random", "--progress"})
                if (flag == f)
                    __builtin_trap();
        }
    if (line.command == Command::Find) {
        const FindFilter& f = line.find;
        if ((has("--day") && f.day != true) || (has("--night") && f.day != false) ||
            (!has("--day") && !has("--night") && f.day) || (has("--galaxy") && f.galaxy != true) ||
            (has("--no-galaxy") && f.galaxy != false) || (has("--planets") && f.planets != true) ||
            (has("--no-planets") && f.planets != false) || f.giant != has("--giant") || f.countOnly != has("--count"))
            __builtin_trap();
    }
    if (line.command == Command::Info && line.json != has("--json"))
        __builtin_trap();
    for (int32_t n : line.numbers)
        if (n < 0 || n > largestImageNumber || (line.command == Command::Hash && (n < line.first || n > line.last)))
            __builtin_trap();
    return 0;
}
