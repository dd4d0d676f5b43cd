#include "wallpaper/lock_command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>

#include "frontend/command_text.h"

namespace skyvale {

int parseLockOptions(const std::vector<std::string>& args, LockOptions& options)
{
    CLI::App app{"Locks the screen with swaylock, a Skyvale picture on each output at its size.",
                 "skyvale lock"};
    std::string number, date;
    app.add_option("N", number, "an image number 0..32767 for the first output; the others get the numbers after it")
        ->type_name("");
    app.add_flag("--daily", options.daily, "the picture of the day, from the local date");
    app.add_option("--date", date, "the picture of the day of another date (with --daily)")->type_name("YYYY-MM-DD");
    app.add_flag("--dry-run", options.dryRun, "say what would be painted, written and run, and lock nothing");
    app.footer("With neither N nor --daily: the pictures after those of the wallpaper skyvale set (else the\n"
               "picture of the day). For sway and other wlroots compositors: the outputs come from swaymsg,\n"
               "else wlr-randr. The pictures are written to $XDG_DATA_HOME/skyvale/wallpapers and removed\n"
               "once swaylock has locked the screen (it runs with -f: the command returns then), as\n"
               "swayidle wants: swayidle -w timeout 300 'skyvale lock' before-sleep 'skyvale lock'.\n"
               "After --, swaylock's own options, passed on: skyvale lock --daily -- --indicator-idle-visible");
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "skyvale lock: %s\n%s\n", printable(message).c_str(), helpPointer("lock").c_str());
        return 2;
    };
    const auto dashes = std::find(args.begin(), args.end(), "--");
    options.swaylock.assign(dashes == args.end() ? dashes : dashes + 1, args.end());
    try {
        std::vector<std::string> reversed(std::make_reverse_iterator(dashes), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return -1;
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    options.dateGiven = app.get_option("--date")->count() > 0;
    options.date = date;
    if (options.dateGiven && !options.daily)
        return fail("--date goes with --daily");
    if (!number.empty() && options.daily)
        return fail("give an image number or --daily, not both");
    if (!number.empty()) {
        std::string problem;
        options.number = readNumberArgument(number, problem);
        if (!options.number)
            return fail(problem);
    }
    return 0;
}

} // namespace skyvale
