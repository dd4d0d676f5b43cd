/*
 * Turns the argument strings into a WallpaperOptions and supplies the help text. CLI11 writes the
 * flags and the desktop's name straight into options, while the number and the date arrive as
 * local text and are handed over after the parse. Rules between options are checked last, and the
 * first one broken ends the reading with a usage error.
 */
#include "wallpaper/command_line.h"

#include "frontend/command_text.h"
#include "wallpaper/command_parse.h"
#include "wallpaper/platform.h"

namespace skyvale {

std::string desktopChoices()
{
    std::vector<std::string> desktops = {"auto"};
    for (const DesktopKind& d : platformDesktops())
        desktops.push_back(d.name);
    std::string listed;
    // Only the last of several names takes " or ", so auto, gnome, kde reads "auto, gnome or kde",
    // and auto alone gets no separator.
    for (size_t i = 0; i < desktops.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == desktops.size() ? " or " : ", ") + desktops[i];
    return listed;
}

int parseWallpaperOptions(const std::vector<std::string>& args, WallpaperOptions& options)
{
    CLI::App app{"Sets Skyvale pictures as the desktop background: on each monitor a picture at its size, or one "
                 "over them all.",
                 "skyvale wallpaper"};
    // CLI11 keeps references to these two, so they must outlive the parse below.
    std::string number, date;
    app.add_option("N", number, "an image number 0..32767 for the first monitor; the others get the numbers after it")
        ->type_name("");
    app.add_flag("--random", options.random, "a number made from a millisecond clock");
    app.add_flag("--daily", options.daily, "the picture of the day, from the local date");
    app.add_option("--date", date, "the picture of the day of another date (with --daily)")->type_name("YYYY-MM-DD");
    app.add_flag("--span", options.span, "one picture over the whole desktop");
    app.add_option("--desktop", options.desktop, desktopChoices() + " (default auto: from the session)")
        ->type_name("DESKTOP");
    app.add_flag("--dry-run", options.dryRun, "say what would be painted, written and set, and change nothing");
    app.footer("Pictures go to $XDG_DATA_HOME/skyvale/wallpapers (%LOCALAPPDATA%\\Skyvale\\Wallpapers on Windows);\n"
               "earlier wallpapers of skyvale's there are removed once the new ones are set.\n"
               "The picture of the day is (d x 9301 + 12345) mod 32768, d the days since 1970-01-01.");
    auto fail = [](const std::string& message) { return commandUsageError("wallpaper", message); };
    if (const int status = parseCommandArguments(app, "wallpaper", args))
        return status;
    // Taken from the parser's count, so --date without --daily is refused whatever its text is.
    options.dateGiven = app.get_option("--date")->count() > 0;
    options.date = date;
    if (options.dateGiven && !options.daily)
        return fail("--date goes with --daily");
    // The sum counts the picture's sources: "5 --random" gives 2 and no source gives 0, both
    // refused.
    if (int(!number.empty()) + int(options.random) + int(options.daily) != 1)
        return fail("give one of an image number, --random or --daily");
    if (!number.empty()) {
        std::string problem;
        options.number = readNumberArgument(number, problem);
        if (!options.number)
            return fail(problem);
    }
    return 0;
}

} // namespace skyvale
