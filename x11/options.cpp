/*
 * Turns the argument list into a filled option structure or the first usage error.
 * parseSaverOptions walks the arguments once from left to right, so a later -window undoes an
 * earlier -root. It leaves window IDs to parseWindowId, and the syntax of delays, picture numbers
 * and lists to readers from the frontend. chooseRootWindow applies the same ID rules to a name
 * handed in by its caller. No state is kept between calls: each result is returned by value.
 */
#include "x11/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "frontend/image_number.h"
#include "skyvale/skyvale.h"

namespace skyvale {

// The extern declaration in the header gives this external linkage; a const at namespace scope
// would otherwise be private to this file. Defaults and limits quoted here are plain text and must
// be changed together with the code that applies them.
const char* const saverHelp =
    "Usage: skyvale-x11 [options]\n"
    "\n"
    "Skyvale's screen saver for X11: imaginary space landscapes, a new one every few\n"
    "seconds, painted at the size of the window.\n"
    "\n"
    "Options (one or two leading dashes):\n"
    "  -window             a window of its own (the default); q, Escape or closing it ends it\n"
    "  -root               draw on the root window, or on the window in $XSCREENSAVER_WINDOW\n"
    "  -window-id ID       draw into an existing window (hexadecimal 0x... or decimal)\n"
    "  -delay SECONDS      a new picture at most every SECONDS (default 3; 0..86400)\n"
    "  -fade SECONDS       cross-fade from a picture to the next over SECONDS (default 1;\n"
    "                      0 cuts; at most half the delay)\n"
    "  -number N           always picture N (0..32767)\n"
    "  -numbers LIST       play these pictures in turn: numbers and ranges A-B separated\n"
    "                      by commas (7,12345,100-120)\n"
    "  -shuffle            play them (or every picture) in a random order, new each pass\n"
    "  -daily              the picture of the day first, then the list in turn (or the\n"
    "                      pictures after it in number order)\n"
    "  -battery-delay SECONDS\n"
    "                      on battery, each picture stays at least SECONDS (default 60)\n"
    "  -drift              pan and zoom slowly over each picture, painted larger than the\n"
    "                      screen (not on battery)\n"
    "  -clock              show the time in a corner\n"
    "  -clock-format FORMAT\n"
    "                      the clock's strftime format (default: the locale's hours and\n"
    "                      minutes; on battery without seconds)\n"
    "  -clock-font NAME    the clock's font, a fontconfig name such as \"DejaVu Serif:bold\"\n"
    "                      (default: the default sans)\n"
    "  -classic            the 640 x 480 catalogue picture, centred with grey border tiles\n"
    "                      or stretched, as the classic saver shows it (cut, not faded)\n"
    "  -display NAME       the X display to use (default $DISPLAY)\n"
    "  -no-shm             plain image transfers, even where the server offers MIT-SHM\n"
    "  -install, -visual V accepted for compatibility; the window's own visual is used\n"
    "  -help               this text\n"
    "  -version            the name and version\n"
    "\n"
    "Needs a TrueColor visual of 15 to 32 bits (channels of 8 bits or not: a 16- or 30-bit\n"
    "screen is shown at its own depth).\n";

namespace {

// False when nothing is left from `from` on, so an empty string is not a number. Signs and blanks
// fail too, though strtoull would accept them in front.
bool allDigits(const std::string& text, size_t from)
{
    if (from >= text.size())
        return false;
    for (size_t i = from; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace

// Checks the characters first, then converts with an explicit base. "0x1e00007" gives 31457287,
// while "010" is decimal 10, not octal.
std::optional<unsigned long> parseWindowId(const std::string& text)
{
    // A bare "0x" is too short to count as hexadecimal and then fails the decimal check at its x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (hex ? !std::all_of(text.begin() + 2, text.end(), hexDigit) : !allDigits(text, 0))
        return std::nullopt;
    // strtoull reports overflow through errno but does not clear it on success, so a leftover
    // error would reject a good ID.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // X resource IDs are 29 bits wide.
    if (errno != 0 || *end != '\0' || value == 0 || value > 0x1FFFFFFFull)
        return std::nullopt;
    // Nothing is lost where unsigned long has 32 bits, since the value is at most 536870911.
    return static_cast<unsigned long>(value);
}

// Null gives the default choice, the root window. "0x2a " is trimmed and gives window 42. An empty
// or blank string is not the same as null: it trims to nothing, parseWindowId refuses it and ok is
// false.
RootChoice chooseRootWindow(const char* named)
{
    if (!named)
        return {};
    // The daemon writes the ID in hexadecimal or decimal, sometimes with a trailing blank.
    std::string text(named);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    const std::optional<unsigned long> id = parseWindowId(text);
    return {id.has_value(), id};
}

// The first bad argument ends the reading with status 2, and the options read before it stay in
// the result. -help and -version only set flags, so "-help -bogus" is still a usage error.
ParsedSaverOptions parseSaverOptions(const std::vector<std::string>& args)
{
    ParsedSaverOptions parsed;
    SaverOptions& options = parsed.options;
    // Records the error and returns a copy of the whole result, so that a branch can leave with
    // "return fail(...)".
    auto fail = [&parsed](std::string message) {
        parsed.status = 2;
        parsed.message = std::move(message);
        return parsed;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // There are no positional arguments: a plain word, an empty string and a lone dash all end
        // here. "--" passes, gives an empty name and is refused as an unknown option.
        if (arg.size() < 2 || arg[0] != '-')
            return fail("unexpected argument '" + arg + "'");
        // Just one or two dashes are removed: "---root" becomes "-root", which matches no option.
        const std::string name = arg.compare(0, 2, "--") == 0 ? arg.substr(2) : arg.substr(1);
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // A missing or empty value leaves i and out unchanged. A leading dash is no obstacle:
        // "-display -root" names the display "-root".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return false;
            out = args[++i];
            return true;
        };
        std::string text;
        if (name == "help" || name == "h") {
            options.help = true;
        } else if (name == "version") {
            options.version = true;
        } else if (name == "root") {
            options.target = DrawTarget::Root;
        } else if (name == "window") {
            options.target = DrawTarget::OwnWindow;
        } else if (name == "window-id") {
            if (!value(text))
                return fail("-window-id needs a window ID");
            const std::optional<unsigned long> id = parseWindowId(text);
            if (!id)
                return fail("-window-id: '" + text + "' is not a window ID (hexadecimal 0x... or decimal)");
            // The target decides whether windowId counts: "-window-id 42 -root" leaves 42 stored
            // but selects the root window.
            options.target = DrawTarget::WindowId;
            options.windowId = *id;
        } else if (name == "delay" || name == "fade") {
            if (!value(text))
                return fail("-" + name + " needs a number of seconds");
            int32_t ms = 0;
            // The reader returns its complaint as text; an empty string means success, and only
            // then is ms stored.
            if (std::string wrong = readDelayOption("-" + name, text, ms); !wrong.empty())
                return fail(wrong);
            if (name == "delay")
                options.delayMs = ms;
            else
                options.fadeMs = ms;
        } else if (name == "number") {
            if (!value(text))
                return fail("-number needs an image number");
            const ImageNumberReading reading = readImageNumber(text);
            // A number out of range gets the fixed range message; the other failures are described
            // together with the text that was given.
            if (reading.status == ImageNumberStatus::outOfRange)
                return fail(imageRangeMessage);
            if (reading.status != ImageNumberStatus::number)
                return fail("-number: " + imageNumberError(reading, text));
            options.number = reading.number;
        } else if (name == "numbers") {
            if (!value(text))
                return fail("-numbers needs a list of image numbers");
            if (std::string wrong = readNumbersOption("-numbers", text, options.numbers); !wrong.empty())
                return fail(wrong);
        } else if (name == "shuffle") {
            options.shuffle = true;
        } else if (name == "daily") {
            options.daily = true;
        } else if (name == "battery-delay") {
            if (!value(text))
                return fail("-battery-delay needs a number of seconds");
            if (std::string wrong = readDelayOption("-battery-delay", text, options.batteryDelayMs); !wrong.empty())
                return fail(wrong);
        } else if (name == "drift") {
            options.drift = true;
        } else if (name == "clock") {
            options.clock = true;
        } else if (name == "clock-format") {
            if (!value(options.clockFormat))
                return fail("-clock-format needs a strftime format such as %H:%M");
        } else if (name == "clock-font") {
            if (!value(options.clockFont))
                return fail("-clock-font needs a font name");
        } else if (name == "classic") {
            options.classic = true;
        } else if (name == "display") {
            // Since an empty value is refused, an empty display name can only mean that the option
            // was not given.
            if (!value(options.display))
                return fail("-display needs a display name");
        } else if (name == "no-shm") {
            options.sharedMemory = false;
        } else if (name == "shm") {
            options.sharedMemory = true;
        } else if (name == "install") {
            // A TrueColor window needs no colormap of its own.
        } else if (name == "visual") {
            // The value is read and dropped. Left in place, the V of "-visual V" would be refused
            // as an unexpected argument.
            if (!value(text))
                return fail("-visual needs a visual name");
        } else {
            return fail("unknown option '" + arg + "'");
        }
    }
    // Reached only without an error, so status is still 0 and the message empty.
    return parsed;
}

} // namespace skyvale
