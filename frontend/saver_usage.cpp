/*
 * Reads option values that savers share, fits the cross-fade to the delay, and decides whether the
 * command line is answered or the saver runs. The two readers set their output only when the whole
 * text is good, so a bad option leaves the earlier value standing. answerUsage comes after
 * parsing, since it weighs the status and the finished choices together.
 */
#include "frontend/saver_usage.h"

#include <algorithm>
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

namespace {

// Milliseconds as seconds the way they are typed: "1", "1.5", "0.25".
std::string secondsText(int32_t ms)
{
    std::string text = std::to_string(ms / 1000);
    // 1500 gives "1", then "1.500", then "1.5". The remainder is not zero here, so the trimming
    // stops at a digit before it reaches the point.
    if (ms % 1000 != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03d", int(ms % 1000));
        text += fraction;
        while (text.back() == '0')
            text.pop_back();
    }
    return text;
}

} // namespace

int32_t fadeMsFor(const SaverChoices& choices)
{
    if (choices.classic)
        return 0;
    // A delay of 3000 leaves the default fade at 1000, one of 1500 cuts it to 750, and a delay of
    // 0 means no fade.
    return std::min(choices.fadeMs.value_or(saverFadeMs), choices.delayMs / 2);
}

std::optional<int> answerUsage(const SaverUsage& usage, int status, const std::string& message,
                               const SaverChoices& choices)
{
    // A usage error is answered first, even when help was asked for as well.
    if (status != 0) {
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for more.\n", usage.program, message.c_str(), usage.program);
        return status;
    }
    if (!choices.help && !choices.version) {
        // Said only for a fade asked for: the default is held to the delay quietly.
        if (choices.fadeMs && fadeMsFor(choices) < *choices.fadeMs && !choices.classic)
            std::fprintf(stderr, "%s: the fade is shortened to half the delay, %s s\n", usage.program,
                         secondsText(fadeMsFor(choices)).c_str());
        return std::nullopt;
    }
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
