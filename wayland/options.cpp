/*
 * Turns the argument list into a filled-in set of options or a usage error, and holds the help
 * text. The parser walks the arguments once, splits off a value joined with '=', and matches the
 * name against a chain of branches. Branches that need a value fetch it through one shared lambda,
 * which may step the loop on to the next argument. The first error ends the parse with status 2
 * and a message; nothing is printed here. The one default that depends on two options is settled
 * after the loop.
 */
#include "wayland/options.h"

#include "frontend/image_number.h"
#include "skyvale/skyvale.h"

namespace skyvale {

// The literals join into one string, so each line carries its own \n. The defaults are written out
// by hand: the 600 seconds for --background is backgroundDelayMs, 600000 ms, and has to change
// with it.
const char* const waylandHelp =
    "Usage: skyvale-wayland [--background] [--delay SECONDS] [--fade SECONDS]\n"
    "                       [--number N] [--classic] [--numbers LIST] [--shuffle] [--daily]\n"
    "                       [--battery-delay SECONDS] [--drift] [--clock]\n"
    "                       [--clock-format FORMAT] [--clock-font NAME] [--output NAME] [--verbose]\n"
    "                       [--help] [--version]\n"
    "\n"
    "Skyvale's imaginary space landscapes on Wayland compositors with the layer-shell\n"
    "(sway, Hyprland, niri, river, KDE Plasma): a picture of its own on each output, at the\n"
    "output's full resolution.\n"
    "\n"
    "Without --background it is a screen saver: it covers every output, hides the pointer,\n"
    "and ends on a key, a button, a touch or a move of the pointer.\n"
    "\n"
    "Options:\n"
    "  --background     paint the desktop's background instead, under every window, and\n"
    "                   take no input (for the compositor's start-up lines)\n"
    "  --delay SECONDS  a new picture at most this often (decimals allowed; default 3,\n"
    "                   with --background 600)\n"
    "  --fade SECONDS   cross-fade from a picture to the next over this time (decimals\n"
    "                   allowed; default 1, 0 cuts; at most half the delay)\n"
    "  --number N       always picture N (0 to 32767)\n"
    "  --numbers LIST   play these pictures in turn: numbers and ranges A-B separated by\n"
    "                   commas (7,12345,100-120)\n"
    "  --shuffle        play them (or every picture) in a random order, new each pass\n"
    "  --daily          the picture of the day first, then the list in turn (or the\n"
    "                   pictures after it in number order)\n"
    "  --battery-delay SECONDS\n"
    "                   on battery, each picture stays at least SECONDS (default 60)\n"
    "  --drift          pan and zoom slowly over each picture, painted larger than the\n"
    "                   output (not on battery)\n"
    "  --clock          show the time in a corner\n"
    "  --clock-format FORMAT\n"
    "                   the clock's strftime format (default: the locale's hours and\n"
    "                   minutes; on battery without seconds)\n"
    "  --clock-font NAME\n"
    "                   the clock's font, a fontconfig name such as \"DejaVu Serif:bold\"\n"
    "                   (default: the default sans)\n"
    "  --classic        the 640 x 480 picture centred, grey tiles around it (cut, not faded)\n"
    "  --output NAME    cover only this output (the names swaymsg -t get_outputs shows)\n"
    "  --verbose        print the output, size and image number of each picture shown, and\n"
    "                   how long after it was due it reached the screen\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n";

ParsedWaylandOptions parseWaylandOptions(const std::vector<std::string>& args)
{
    ParsedWaylandOptions parsed;
    WaylandOptions& options = parsed.options;
    bool delayGiven = false;
    // Works on parsed by reference but returns a copy of it, so the result of a failed parse also
    // holds the options read before the error.
    auto fail = [&](const std::string& message) {
        parsed.status = 2;
        parsed.message = message;
        return parsed;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> attached;
        // Only a name starting with "--" is split, and at the first '=': --clock-format=%H=%M
        // gives the value %H=%M. -h=1 stays whole and ends as an unknown option.
        if (name.rfind("--", 0) == 0) {
            const size_t equals = name.find('=');
            if (equals != std::string::npos) {
                attached = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
        }
        // An attached value comes first, even an empty one as in --output=, which is why several
        // branches test for empty text as well. Otherwise the next argument is consumed by
        // advancing i, whatever it looks like: --output --clock takes "--clock" as the output's
        // name. False means that the arguments have run out.
        auto value = [&](std::string& text) {
            if (attached) {
                text = *attached;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            text = args[++i];
            return true;
        };
        // Has to list each name whose branch calls value(): one left out would still work as
        // --name VALUE, but --name=VALUE would be turned down just below.
        const bool takesValue = name == "--delay" || name == "--fade" || name == "--number" || name == "--output" ||
                                name == "--numbers" || name == "--battery-delay" || name == "--clock-format" ||
                                name == "--clock-font";
        if (attached && !takesValue)
            return fail(name + " takes no value");
        std::string text;
        if (name == "-h" || name == "--help") {
            // Parsing goes on after this, so an error in a later argument still gives status 2.
            options.help = true;
        } else if (name == "--version") {
            options.version = true;
        } else if (name == "--background") {
            options.background = true;
        } else if (name == "--classic") {
            options.classic = true;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else if (name == "--delay" || name == "--fade") {
            if (!value(text))
                return fail(name + " needs a number of seconds");
            int32_t ms = 0;
            // An empty string from the reader means success; any other text is the message to fail
            // with.
            if (std::string wrong = readDelayOption(name, text, ms); !wrong.empty())
                return fail(wrong);
            if (name == "--delay") {
                options.delayMs = ms;
                // Kept apart from the value, because an explicit --delay 3 could not be told from
                // the default of 3 seconds by looking at delayMs.
                delayGiven = true;
            } else {
                options.fadeMs = ms;
            }
        } else if (name == "--number") {
            if (!value(text) || text.empty())
                return fail("--number needs an image number");
            const ImageNumberReading reading = readImageNumber(text);
            // Has to come before the next test, which would catch this status too and give it the
            // general wording.
            if (reading.status == ImageNumberStatus::outOfRange)
                return fail(imageRangeMessage);
            if (reading.status != ImageNumberStatus::number)
                return fail("--number: " + imageNumberError(reading, text));
            options.number = reading.number;
        } else if (name == "--numbers") {
            if (!value(text) || text.empty())
                return fail("--numbers needs a list of image numbers");
            if (std::string wrong = readNumbersOption("--numbers", text, options.numbers); !wrong.empty())
                return fail(wrong);
        } else if (name == "--shuffle") {
            options.shuffle = true;
        } else if (name == "--daily") {
            options.daily = true;
        } else if (name == "--battery-delay") {
            if (!value(text))
                return fail("--battery-delay needs a number of seconds");
            if (std::string wrong = readDelayOption("--battery-delay", text, options.batteryDelayMs); !wrong.empty())
                return fail(wrong);
        } else if (name == "--drift") {
            options.drift = true;
        } else if (name == "--clock") {
            options.clock = true;
        } else if (name == "--clock-format") {
            // The text lands straight in the options, as a failure ends the parse anyway. A format
            // alone does not turn the clock on: that takes --clock.
            if (!value(options.clockFormat) || options.clockFormat.empty())
                return fail("--clock-format needs a strftime format such as %H:%M");
        } else if (name == "--clock-font") {
            if (!value(options.clockFont) || options.clockFont.empty())
                return fail("--clock-font needs a font name");
        } else if (name == "--output") {
            if (!value(text) || text.empty())
                return fail("--output needs an output's name");
            options.output = text;
        } else if (name.empty() || name[0] != '-') {
            // An empty argument ends here too, tested before its first character is looked at.
            // value() was not called on this path, so args[i] is still the argument as typed.
            return fail("unexpected argument '" + args[i] + "'");
        } else {
            return fail("unknown option '" + args[i] + "'");
        }
    }
    // Done after the loop so that the order of the two options makes no difference: --delay 5
    // holds before or after --background, and --background alone gets 600 seconds.
    if (options.background && !delayGiven)
        options.delayMs = backgroundDelayMs;
    return parsed;
}

} // namespace skyvale
