/*
 * Turns the lock command's words into LockOptions. The words are split at the first "--": those
 * before it go through CLI11, those after it are kept untouched for swaylock. What the parser
 * cannot judge by itself is checked afterwards: which options go together, and whether N is a
 * usable number. The date stays text here, and the caller reads it.
 */
#include "wallpaper/lock_command_line.h"

#include <algorithm>

#include "frontend/command_text.h"
#include "wallpaper/command_parse.h"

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
    auto fail = [](const std::string& message) { return commandUsageError("lock", message); };
    const auto dashes = std::find(args.begin(), args.end(), "--");
    // Without a "--", dashes is the end of args: the list for swaylock is then empty and the whole
    // of args is parsed. The "--" itself goes to neither side.
    options.swaylock.assign(dashes == args.end() ? dashes : dashes + 1, args.end());
    if (const int status = parseCommandArguments(app, "lock", std::vector<std::string>(args.begin(), dashes)))
        return status;
    // Counted rather than tested for emptiness, so that an empty date still counts as given and is
    // refused later.
    options.dateGiven = app.get_option("--date")->count() > 0;
    options.date = date;
    if (options.dateGiven && !options.daily)
        return fail("--date goes with --daily");
    if (!number.empty() && options.daily)
        return fail("give an image number or --daily, not both");
    if (!number.empty()) {
        std::string problem;
        // No value comes back for text that is not a usable number, and problem then says why.
        options.number = readNumberArgument(number, problem);
        if (!options.number)
            return fail(problem);
    }
    return 0;
}

} // namespace skyvale
