#include "cli/command_line.h"

#include <algorithm>
#include <cctype>

#include "skyvale/skyvale.h"

namespace {

const char* const toolHelp =
    "Usage: skyvale <command> [options]\n"
    "\n"
    "Paints Skyvale space landscapes: picture N (0..32767) is always the same picture.\n"
    "\n"
    "Commands:\n"
    "  render N [-o PATH]   write picture N as a 640 x 480 BMP (default Skyvale<N>.bmp)\n"
    "                       (every painting command takes --size WxH: 320..7680 x 240..4320)\n"
    "  render --random      pick a number from the clock, print it and render it\n"
    "  render A-B [-d DIR] [--jobs N]\n"
    "                       write pictures A to B as DIR/Skyvale<N>.bmp\n"
    "  hash A-B [--jobs N]  one line 'N digest' per picture: FNV-1a 64 of its pixels\n"
    "  info N [--json]      the scene parameters that picture N draws\n"
    "  trace N              the generator, pool cursor and image digest after each step\n"
    "  find [filters]       the numbers of the pictures that show what the filters ask\n"
    "  sheet LIST [-o sheet.png] [--columns N] [--thumb WxH]\n"
    "                       a contact sheet of the pictures in LIST (e.g. 1-64 or 5,17,300-310;\n"
    "                       - reads the numbers from standard input)\n"
    "\n"
    "Run 'skyvale <command> --help' for more on a command.\n";

const char* const renderHelp =
    "Usage: skyvale render N [-o PATH] [--size WxH] [--format bmp|png]\n"
    "       skyvale render --random [-o PATH] [--size WxH] [--format bmp|png]\n"
    "       skyvale render A-B [-d DIR] [--jobs N] [--size WxH] [--format bmp|png]\n"
    "\n"
    "Renders picture N (0..32767) at 640 x 480 and writes it as a 24-bit BMP file,\n"
    "by default Skyvale<N>.bmp in the current folder. With --random the number is\n"
    "made from a millisecond clock and printed. A range A-B writes Skyvale<N>.bmp\n"
    "for every N from A to B into DIR (created if missing; default the current\n"
    "folder), with N worker threads (default and at most: one per processor).\n"
    "--size paints the same picture at W x H (W 320..7680, H 240..4320); the\n"
    "default file name is then Skyvale<N>-<W>x<H>.bmp. A PATH ending in .png, or\n"
    "--format png, writes PNG (with text chunks naming the picture and its size).\n";

const char* const hashHelp =
    "Usage: skyvale hash A-B [--jobs N] [--size WxH]\n"
    "       skyvale hash N [--size WxH]\n"
    "\n"
    "Renders pictures A to B and prints one line per picture, in increasing order:\n"
    "  N <FNV-1a 64 digest of the picture's pixel bytes, 16 hex digits>\n"
    "with N worker threads (default and at most: one per processor).\n";

const char* const infoHelp =
    "Usage: skyvale info N [--json] [--size WxH]\n"
    "\n"
    "Prints every scene parameter that picture N draws during set-up, the noise\n"
    "pool's cursor afterwards, and the two composition draws d and e.\n";

const char* const traceHelp =
    "Usage: skyvale trace N [--size WxH]\n"
    "\n"
    "Renders picture N and prints one line per step:\n"
    "  <step> rng=0x<generator state> cursor=<pool cursor> fnv=<FNV-1a 64 of the pixels>\n";

const char* const findHelp =
    "Usage: skyvale find [--land hills|terrain|craters|lake] [--day | --night]\n"
    "                    [--galaxy | --no-galaxy] [--planets | --no-planets] [--giant]\n"
    "                    [--suns 0|1|2] [--count]\n"
    "\n"
    "Prints, one per line, the numbers of the pictures whose scenes match every filter\n"
    "given (or with --count just how many there are), from each picture's set-up alone:\n"
    "  --land     the landscape: ridges of hills, rolling terrain, a crater field, a lake\n"
    "  --galaxy   a galaxy is painted          --planets  the big planet and moons are\n"
    "  --giant    a giant body is painted      --suns     how many suns are painted\n"
    "For example: skyvale find --land lake --night | skyvale sheet - -o lakes.png\n";

const char* const sheetHelp =
    "Usage: skyvale sheet LIST [-o PATH] [--columns N] [--thumb WxH] [--jobs N]\n"
    "\n"
    "Writes a contact sheet: a grid of thumbnails of the pictures in LIST, each reduced\n"
    "by area averaging, with its number under it. LIST is numbers and ranges A-B,\n"
    "separated by commas (1-64, or 5,17,300-310), or - for numbers on standard input\n"
    "(one or more per line, as skyvale find prints them). Defaults: sheet.png (a .bmp\n"
    "path writes BMP), 8 columns (1..64), thumbnails of 160 x 120 (16..640 x 12..480),\n"
    "one worker thread per processor; at most 4096 pictures.\n";

// "-x" is an option; "-1" is a (bad) number, reported as such.
bool looksLikeOption(const std::string& a)
{
    return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]));
}

bool isHelp(const std::string& a) { return a == "--help" || a == "-h"; }

ParsedCommandLine usage(const char* help, std::string message)
{
    ParsedCommandLine p;
    p.status = 2;
    p.line.help = help;
    p.message = std::move(message);
    return p;
}

ParsedCommandLine rangeUsage()
{
    ParsedCommandLine p = usage(nullptr, imageRangeMessage);
    p.onlyMessage = true;
    return p;
}

// A picture N or a range A-B; an error (exit 2) otherwise.
struct Span {
    int32_t first = 0, last = 0;
    std::optional<ParsedCommandLine> error;
};

Span parseSpan(const std::string& text, const char* help, bool rangeAllowed)
{
    Span span;
    const size_t dash = text.find('-');
    // A leading dash is a negative number: outside the range.
    if (dash == std::string::npos || dash == 0 || !rangeAllowed) {
        const auto n = parseImageNumber(text);
        if (!n)
            span.error = rangeUsage();
        else
            span.first = span.last = *n;
        return span;
    }
    if (text.find('-', dash + 1) != std::string::npos) {
        span.error = usage(help, "a range is two numbers with one dash, A-B: '" + text + "'");
        return span;
    }
    if (dash + 1 == text.size()) {
        span.error = usage(help, "a range A-B needs a number after the dash: '" + text + "'");
        return span;
    }
    const auto a = parseImageNumber(text.substr(0, dash));
    const auto b = parseImageNumber(text.substr(dash + 1));
    if (!a || !b) {
        span.error = rangeUsage();
        return span;
    }
    if (*a > *b) {
        span.error = usage(help, "a range A-B needs A <= B: '" + text + "'");
        return span;
    }
    span.first = *a;
    span.last = *b;
    return span;
}

// --size WxH, shared by every command that paints or describes a picture.
std::optional<ParsedCommandLine> takeSize(const std::vector<std::string>& args, size_t& i, CommandLine& line)
{
    const std::string value = i + 1 < args.size() ? args[++i] : "";
    if (parseSize(value, line.width, line.height))
        return std::nullopt;
    return usage(line.help, "--size needs WxH with W in " + std::to_string(smallestWidth) + ".." +
                                std::to_string(largestWidth) + " and H in " + std::to_string(smallestHeight) + ".." +
                                std::to_string(largestHeight) + ": '" + value + "'");
}

// The value after an option such as -o; empty values are refused.
bool takeValue(const std::vector<std::string>& args, size_t& i, std::string& value)
{
    if (i + 1 >= args.size() || args[i + 1].empty())
        return false;
    value = args[++i];
    return true;
}

// A positive decimal count of any length; very large ones saturate (they are clamped later).
bool parseJobs(const std::string& text, int& jobs)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long long value = 0;
    for (char c : text)
        value = value >= 1000000 ? value : value * 10 + (c - '0');
    if (value < 1)
        return false;
    jobs = int(value);
    return true;
}

bool hasPngExtension(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

ParsedCommandLine parseRender(const std::vector<std::string>& args)
{
    ParsedCommandLine p;
    CommandLine& line = p.line;
    line.help = renderHelp;
    std::string number;
    bool haveFolder = false, haveJobs = false, haveFormat = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--output") {
            if (!takeValue(args, i, line.path))
                return usage(renderHelp, "-o needs a path");
        } else if (a == "-d" || a == "--dir") {
            if (!takeValue(args, i, line.folder))
                return usage(renderHelp, "-d needs a folder");
            haveFolder = true;
        } else if (a == "--jobs" || a == "-j") {
            std::string value;
            if (!takeValue(args, i, value) || !parseJobs(value, line.jobs))
                return usage(renderHelp, "--jobs needs a positive number");
            haveJobs = true;
        } else if (a == "--format") {
            std::string format;
            if (!takeValue(args, i, format) || (format != "bmp" && format != "png"))
                return usage(renderHelp, "--format needs bmp or png");
            line.png = format == "png";
            haveFormat = true;
        } else if (a == "--random") {
            line.random = true;
        } else if (a == "--size") {
            if (auto error = takeSize(args, i, line))
                return *error;
        } else if (a.empty()) {
            return usage(renderHelp, "empty argument");
        } else if (number.empty() && !looksLikeOption(a)) {
            number = a;
        } else {
            return usage(renderHelp, "unexpected argument '" + a + "'");
        }
    }
    if (line.random == !number.empty())
        return usage(renderHelp, "give either an image number or --random");
    if (!line.random) {
        Span span = parseSpan(number, renderHelp, true);
        if (span.error)
            return *span.error;
        line.first = span.first;
        line.last = span.last;
    }
    if (!haveFormat)
        line.png = hasPngExtension(line.path);
    const bool range = number.find('-') != std::string::npos;
    if (range) {
        if (!line.path.empty())
            return usage(renderHelp, "a range is written with -d DIR, not -o");
        line.command = Command::RenderRange;
        return p;
    }
    if (haveFolder || haveJobs)
        return usage(renderHelp, "-d and --jobs go with a range A-B");
    line.command = Command::Render;
    return p;
}

ParsedCommandLine parseHash(const std::vector<std::string>& args)
{
    ParsedCommandLine p;
    p.line.command = Command::Hash;
    p.line.help = hashHelp;
    std::string range;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--jobs" || a == "-j") {
            std::string value;
            if (!takeValue(args, i, value) || !parseJobs(value, p.line.jobs))
                return usage(hashHelp, "--jobs needs a positive number");
        } else if (a == "--size") {
            if (auto error = takeSize(args, i, p.line))
                return *error;
        } else if (a.empty()) {
            return usage(hashHelp, "empty argument");
        } else if (range.empty() && !looksLikeOption(a)) {
            range = a;
        } else {
            return usage(hashHelp, "unexpected argument '" + a + "'");
        }
    }
    if (range.empty())
        return usage(hashHelp, "missing range A-B");
    Span span = parseSpan(range, hashHelp, true);
    if (span.error)
        return *span.error;
    p.line.first = span.first;
    p.line.last = span.last;
    return p;
}

// info and trace: exactly one image number, and for info the --json switch.
ParsedCommandLine parseOnePicture(const std::vector<std::string>& args, Command command, const char* help)
{
    ParsedCommandLine p;
    p.line.command = command;
    p.line.help = help;
    std::string number;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (command == Command::Info && a == "--json") {
            p.line.json = true;
        } else if (a == "--size") {
            if (auto error = takeSize(args, i, p.line))
                return *error;
        } else if (a.empty()) {
            return usage(help, "empty argument");
        } else if (number.empty() && !looksLikeOption(a)) {
            number = a;
        } else {
            return usage(help, "unexpected argument '" + a + "'");
        }
    }
    if (number.empty())
        return usage(help, "missing image number");
    Span span = parseSpan(number, help, false);
    if (span.error)
        return *span.error;
    p.line.first = p.line.last = span.first;
    return p;
}

ParsedCommandLine parseFind(const std::vector<std::string>& args)
{
    ParsedCommandLine p;
    p.line.command = Command::Find;
    p.line.help = findHelp;
    FindFilter& f = p.line.find;
    // A switch and its opposite: the later one would silently win, so both is an error.
    auto setOnce = [&](std::optional<bool>& field, bool value, const char* pair) -> std::optional<ParsedCommandLine> {
        if (field && *field != value)
            return usage(findHelp, std::string(pair) + " exclude each other");
        field = value;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<ParsedCommandLine> error;
        if (a == "--land") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            f.land.reset();
            for (int32_t k = 0; k < 4; ++k)
                if (value == landKindName(k))
                    f.land = k;
            if (!f.land)
                return usage(findHelp, "--land needs hills, terrain, craters or lake: '" + value + "'");
        } else if (a == "--day" || a == "--night") {
            error = setOnce(f.day, a == "--day", "--day and --night");
        } else if (a == "--galaxy" || a == "--no-galaxy") {
            error = setOnce(f.galaxy, a == "--galaxy", "--galaxy and --no-galaxy");
        } else if (a == "--planets" || a == "--no-planets") {
            error = setOnce(f.planets, a == "--planets", "--planets and --no-planets");
        } else if (a == "--giant") {
            f.giant = true;
        } else if (a == "--suns") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            if (value != "0" && value != "1" && value != "2")
                return usage(findHelp, "--suns needs 0, 1 or 2: '" + value + "'");
            f.suns = value[0] - '0';
        } else if (a == "--count") {
            f.countOnly = true;
        } else {
            return usage(findHelp, a.empty() ? "empty argument" : "unexpected argument '" + a + "'");
        }
        if (error)
            return *error;
    }
    p.line.first = 0;
    p.line.last = largestImageNumber;
    return p;
}

ParsedCommandLine parseSheet(const std::vector<std::string>& args)
{
    ParsedCommandLine p;
    CommandLine& line = p.line;
    line.command = Command::Sheet;
    line.help = sheetHelp;
    std::string list;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "-o" || a == "--output") {
            if (!takeValue(args, i, line.path))
                return usage(sheetHelp, "-o needs a path");
        } else if (a == "--columns") {
            int columns = 0;
            if (!takeValue(args, i, value) || !parseJobs(value, columns) || columns > 64)
                return usage(sheetHelp, "--columns needs a number from 1 to 64");
            line.columns = columns;
        } else if (a == "--thumb") {
            const size_t x = (takeValue(args, i, value), value.find('x'));
            const auto w = x == std::string::npos ? std::nullopt : parseImageNumber(value.substr(0, x));
            const auto h = x == std::string::npos ? std::nullopt : parseImageNumber(value.substr(x + 1));
            if (!w || !h || *w < 16 || *w > 640 || *h < 12 || *h > 480)
                return usage(sheetHelp, "--thumb needs WxH with W in 16..640 and H in 12..480: '" + value + "'");
            line.thumbWidth = *w;
            line.thumbHeight = *h;
        } else if (a == "--jobs" || a == "-j") {
            if (!takeValue(args, i, value) || !parseJobs(value, line.jobs))
                return usage(sheetHelp, "--jobs needs a positive number");
        } else if (a.empty()) {
            return usage(sheetHelp, "empty argument");
        } else if (list.empty() && (a == "-" || !looksLikeOption(a))) {
            list = a;
        } else {
            return usage(sheetHelp, "unexpected argument '" + a + "'");
        }
    }
    if (list.empty())
        return usage(sheetHelp, "missing LIST of pictures");
    if (line.path.empty())
        line.path = "sheet.png";
    line.png = hasPngExtension(line.path);
    if (list == "-") {
        line.numbersFromInput = true;
        return p;
    }
    std::string message;
    if (!parseNumberList(list, line.numbers, message)) {
        if (message == imageRangeMessage)
            return rangeUsage();
        return usage(sheetHelp, message);
    }
    return p;
}

} // namespace

bool parseNumberList(const std::string& text, std::vector<int32_t>& numbers, std::string& message)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) {
            message = "a list is numbers and ranges A-B separated by commas: '" + text + "'";
            return false;
        }
        const Span span = parseSpan(item, nullptr, true);
        if (span.error) {
            message = span.error->message;
            return false;
        }
        if (numbers.size() + size_t(span.last - span.first + 1) > largestSheet) {
            message = "a sheet takes at most " + std::to_string(largestSheet) + " pictures";
            return false;
        }
        for (int32_t n = span.first; n <= span.last; ++n)
            numbers.push_back(n);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    // Any digits, as with image numbers; the bounds check comes before an overflow.
    auto dimension = [](const std::string& digits, int32_t& value) {
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = 0;
        for (char c : digits) {
            value = value * 10 + (c - '0');
            if (value > 100000)
                return false;
        }
        return true;
    };
    int32_t w = 0, h = 0;
    if (!dimension(text.substr(0, x), w) || !dimension(text.substr(x + 1), h) || !sizeSupported(w, h))
        return false;
    width = w;
    height = h;
    return true;
}

std::string defaultFileName(int32_t imageNumber, int32_t width, int32_t height, const char* extension)
{
    std::string name = "Skyvale" + std::to_string(imageNumber);
    if (width != catalogueWidth || height != catalogueHeight)
        name += "-" + std::to_string(width) + "x" + std::to_string(height);
    return name + "." + extension;
}

std::optional<int32_t> parseImageNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > largestImageNumber)
            return std::nullopt;
    }
    return value;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args)
{
    if (args.empty())
        return usage(toolHelp, "missing command");
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const char* help = command == "render" ? renderHelp
                       : command == "hash" ? hashHelp
                       : command == "info" ? infoHelp
                       : command == "trace" ? traceHelp
                       : command == "find"  ? findHelp
                       : command == "sheet" ? sheetHelp
                                            : nullptr;
    if (isHelp(command) || command == "help" || (help && std::any_of(rest.begin(), rest.end(), isHelp))) {
        ParsedCommandLine p;
        p.line.help = help && !isHelp(command) && command != "help" ? help : toolHelp;
        return p;
    }
    if (command == "render")
        return parseRender(rest);
    if (command == "hash")
        return parseHash(rest);
    if (command == "info")
        return parseOnePicture(rest, Command::Info, infoHelp);
    if (command == "trace")
        return parseOnePicture(rest, Command::Trace, traceHelp);
    if (command == "find")
        return parseFind(rest);
    if (command == "sheet")
        return parseSheet(rest);
    return usage(toolHelp, "unknown command '" + command + "'");
}
