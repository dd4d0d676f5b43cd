/*
 * Runs a command's CLI11 parse and turns its outcome, exceptions included, into a status the
 * command can return.
 */
#include "wallpaper/command_parse.h"

#include <cstdio>

#include "frontend/command_text.h"

namespace skyvale {

int commandUsageError(const std::string& command, const std::string& message)
{
    std::fprintf(stderr, "skyvale %s: %s\n%s\n", command.c_str(), printable(message).c_str(),
                 helpPointer(command).c_str());
    return 2;
}

int parseCommandArguments(CLI::App& app, const std::string& command, const std::vector<std::string>& args)
{
    try {
        // CLI11 takes them last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it has to be caught first; otherwise asking for
        // help would end as a usage error with status 2.
        std::fputs(app.help().c_str(), stdout);
        return -1;
    } catch (const CLI::ParseError& e) {
        return commandUsageError(command, e.what());
    }
    return 0;
}

} // namespace skyvale
