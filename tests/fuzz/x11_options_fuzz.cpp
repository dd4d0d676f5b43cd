// Fuzzes the X11 saver's option parser: the input, split at NUL bytes, is the argument
// list. A parse that succeeds must hold only what the options allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "skyvale/skyvale.h"
#include "x11/options.h"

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
    const ParsedSaverOptions parsed = parseSaverOptions(args);
    if (parsed.status == 2) {
        if (parsed.message.empty())
            __builtin_trap();
        return 0;
    }
    if (parsed.status != 0)
        __builtin_trap();
    const SaverOptions& o = parsed.options;
    if (o.delayMs < 0 || o.delayMs > largestDelayMs)
        __builtin_trap();
    if (o.number && (*o.number < 0 || *o.number > largestImageNumber))
        __builtin_trap();
    if (o.target == DrawTarget::WindowId && o.windowId == 0)
        __builtin_trap();
    return 0;
}
