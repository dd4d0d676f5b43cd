#include "frontend/saver_usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace skyvale {

std::optional<int> answerUsage(const SaverUsage& usage, int status, const std::string& message,
                               const SaverChoices& choices)
{
    if (status != 0) {
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for more.\n", usage.program, message.c_str(), usage.program);
        return status;
    }
    if (!choices.help && !choices.version)
        return std::nullopt;
    if (choices.help)
        std::fputs(usage.help, stdout);
    else
        std::printf("%s %s\n", usage.program, usage.version);
    // Text that did not arrive is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", usage.program, std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace skyvale
