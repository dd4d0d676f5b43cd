#include "frontend/saver_usage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/number_list.h"
#include "frontend/saver_delay.h"

namespace skyvale {

std::string readDelayOption(const std::string& name, const std::string& text, int32_t& ms)
{
    const std::optional<int32_t> read = parseDelayMs(text);
    if (!read)
        return name + ": '" + text + "' is not a number of seconds from 0 to 86400";
    ms = *read;
    return "";
}

std::string readNumbersOption(const std::string& name, const std::string& text, std::vector<int32_t>& numbers)
{
    std::vector<int32_t> read;
    std::string message;
    if (!parseNumberList(text, read, message, "playlist", largestPlaylist))
        return name + ": " + message;
    numbers = std::move(read);
    return "";
}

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
