/*
 * Turns the argument words into a ParsedCommandLine: either a filled CommandLine, or status 2 with
 * a message and the help text that goes with it. parseCommandLine answers "help", refuses words
 * CLI11 would misread, and then lets CLI11 store the options as text in a Values. finish checks
 * that text and converts it into the fields of the result. The steps depend on their order: dashed
 * values are joined before the words are scanned, and finish relies on a parse that has succeeded.
 * The size, file name and extension helpers at the end need no parser.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "frontend/number_list.h"

namespace skyvale {

namespace {

const char* const overview = "Paints Skyvale space landscapes: picture N (0..32767) is always the same picture.";

// Used by both the --size help and its error message, so the two name the same bounds.
std::string sizeRangeText()
{
    return "W in " + std::to_string(smallestWidth) + ".." + std::to_string(largestWidth) + " and H in " +
           std::to_string(smallestHeight) + ".." + std::to_string(largestHeight);
}

ParsedCommandLine usage(std::string help, std::string message, std::string commandName)
{
    // Only these four fields are filled; the rest of line keeps its defaults, so status has to be
    // looked at before line is used. commandName is empty when no command was recognised.
    ParsedCommandLine p;
    p.status = 2;
    p.line.help = std::move(help);
    p.message = std::move(message);
    p.commandName = std::move(commandName);
    return p;
}

// "WxH" with W and H decimal digits of any length; the bounds check comes before an
// overflow. The caller checks the bounds.
bool readDimensions(const std::string& text, int32_t& width, int32_t& height)
{
    const size_t x = text.find('x');
    // The first lowercase x splits the text: "640X480" has none and fails, while "1x2x3" leaves
    // "2x3" as the height, which the digit check refuses.
    if (x == std::string::npos)
        return false;
    auto dimension = [](const std::string& digits, int32_t& value) {
        // Refuses a missing side ("x480", "640x") as well as signs and spaces.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = 0;
        for (char c : digits) {
            value = value * 10 + (c - '0');
            // Tested after each digit, so value is at most 100000 before the next multiplication
            // and can reach 1000009 at most, which fits in 32 bits. Leading zeros do no harm:
            // "0640" is 640.
            if (value > 100000)
                return false;
        }
        return true;
    };
    // width may already be written when the height turns out bad, so callers pass local variables
    // and read them only after true.
    return dimension(text.substr(0, x), width) && dimension(text.substr(x + 1), height);
}

// A positive decimal count of any length; very large ones saturate (they are clamped later).
bool parseCount(const std::string& text, int& count)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Once value reaches a million the remaining digits are ignored: "12345678" stops at 1234567.
    // The result is therefore below ten million and fits an int, yet stays far above any limit
    // tested in finish.
    long long value = 0;
    for (char c : text)
        value = value >= 1000000 ? value : value * 10 + (c - '0');
    // Refuses "0" and "000"; count is left untouched on failure.
    if (value < 1)
        return false;
    count = int(value);
    return true;
}

// How the format of a file to write is chosen: --format, else the path's extension,
// else `fallback`. "" when the path names a format the renderer cannot write.
std::string chooseFormat(const std::string& format, bool formatGiven, const std::string& path, bool& png,
                         bool fallbackPng)
{
    // An empty return means png has been set; otherwise the return is the message for the user and
    // png is unchanged. An explicit --format wins over the extension: "-o a.png --format bmp" sets
    // png to false.
    if (formatGiven) {
        if (format != "bmp" && format != "png")
            return "--format needs bmp or png";
        png = format == "png";
        return "";
    }
    switch (formatOfPath(path)) {
    case FileFormat::Bmp:
        png = false;
        return "";
    case FileFormat::Png:
        png = true;
        return "";
    // Covers an empty path, "-" for standard output and names such as "picture" without an
    // extension. render falls back to BMP, sheet to PNG.
    case FileFormat::None:
        png = fallbackPng;
        return "";
    case FileFormat::Unknown:
        break;
    }
    // Unknown is returned only for a name with a dot inside it, so rfind finds one here and substr
    // cannot throw. "out/a.tiff" is reported as '.tiff'.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    return "cannot write '" + printable(name.substr(name.rfind('.'))) +
           "' files: the formats are bmp and png (a .bmp or .png path, or --format)";
}

// The options every command shares, as the parser leaves them: text, checked afterwards
// so that each mistake gets a message saying what is wrong.
struct Values {
    // An empty string can mean that the option is absent or that its value was empty; finish uses
    // given() to tell the two apart.
    std::string number, path, folder, jobs, size, format, columns, thumb, land, suns, rendering;
    bool random = false, json = false, raw = false, count = false, giant = false, progress = false;
    // Each pair stands for three states: both false means the user did not ask, and the parser
    // refuses both true.
    bool day = false, night = false, galaxy = false, noGalaxy = false, planets = false, noPlanets = false;
};

CLI::Option* addJobs(CLI::App* command, Values& v)
{
    // Stored as text, so that parseCount can refuse "abc" or "-2" with the message in finish
    // instead of a conversion error from CLI11.
    return command->add_option("-j,--jobs", v.jobs, "worker threads (default and at most: one per processor)")
        ->type_name("N");
}

CLI::Option* addProgress(CLI::App* command, Values& v)
{
    return command->add_flag("--progress", v.progress,
                             "progress lines on standard error even when it is no terminal");
}

CLI::Option* addSize(CLI::App* command, Values& v)
{
    command
        ->add_option("--rendering", v.rendering,
                     "at another size: composition (the 640x480 picture's layout, painted at that resolution) or "
                     "recipe (its drawing steps run afresh at that size, as version 1.1 painted it: another "
                     "picture); default composition")
        ->type_name("HOW");
    return command->add_option("--size", v.size, "paint at WxH instead of 640x480 (" + sizeRangeText() + ")")
        ->type_name("WxH");
}

// Builds the parser; every option writes into v.
void describeCommands(CLI::App& app, Values& v)
{
    // Exactly one command must be present, or the parse throws; finish takes the front of the
    // command list without a check because of this.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("skyvale ") + SKYVALE_VERSION, "print the version and end");
    app.footer("Run 'skyvale <command> --help' for more on a command.");

    CLI::App* render = app.add_subcommand("render", "write picture N (or --random, or each of A-B) as a BMP or PNG");
    // Not marked required, since --random can take its place; finish demands exactly one of the
    // two.
    render->add_option("N", v.number, "an image number 0..32767, or a range A-B")->type_name("");
    render->add_option("-o,--output", v.path,
                       "the file for one picture (default Skyvale<N>.bmp; .png writes PNG; - standard output)")
        ->type_name("PATH");
    render->add_option("-d,--dir", v.folder, "the folder for a range (created if missing; default .)")->type_name("DIR");
    addJobs(render, v);
    render->add_flag("--random", v.random, "a number made from a millisecond clock, printed");
    addSize(render, v);
    addProgress(render, v);
    render->add_option("--format", v.format, "bmp or png (default: bmp, or png for a .png path)")
        ->type_name("FORMAT");
    render->footer("At another size the default file name is Skyvale<N>-<W>x<H>.bmp (or .png).\n"
                   "PNG files carry text chunks naming the picture and its size.");

    CLI::App* hash = app.add_subcommand("hash", "one line 'N digest' per picture: FNV-1a 64 of its pixels");
    hash->add_option("N", v.number, "an image number, a range A-B, or numbers and ranges, comma separated")
        ->type_name("")
        ->required();
    addJobs(hash, v);
    addSize(hash, v);
    addProgress(hash, v);
    hash->footer("Lines come in the order of N (a range in increasing order); the digest covers each row's\n"
                 "padding bytes too.");

    CLI::App* info = app.add_subcommand("info", "what picture N shows: its land, sky, suns, planets and galaxy");
    info->add_option("N", v.number, "an image number")->type_name("")->required();
    CLI::Option* json = info->add_flag("--json", v.json, "the picture's raw parameters, as JSON");
    // CLI11 records an exclusion on both options, so one declaration is enough. Giving both raises
    // a ParseError, which parseCommandLine turns into a usage result.
    info->add_flag("--raw", v.raw, "the picture's raw parameters, one per line")->excludes(json);
    addSize(info, v);
    info->footer("Positions are in the picture's pixels, from its top left corner. Comets and clouds are\n"
                 "drawn while the picture is painted, so info does not list them.");

    CLI::App* trace = app.add_subcommand("trace", "the generator, pool cursor and image digest after each step");
    trace->add_option("N", v.number, "an image number")->type_name("")->required();
    addSize(trace, v);
    trace->footer("Each line: <step> rng=0x<generator state> cursor=<pool cursor> fnv=<FNV-1a 64 of the pixels>;\n"
                  "the pool cursor counts the values the steps have read from the picture's pool of noise.\n"
                  "Two builds that paint a picture differently part at the first line that differs.");

    CLI::App* find = app.add_subcommand("find", "the numbers of the pictures that show what the filters ask");
    // The parser itself refuses any other word, so finish matches the name without an error
    // branch.
    find->add_option("--land", v.land, "hills, terrain, craters or lake")
        ->type_name("KIND")
        ->check(CLI::IsMember({"hills", "terrain", "craters", "lake"}));
    CLI::Option* day = find->add_flag("--day", v.day, "day skies");
    find->add_flag("--night", v.night, "night skies")->excludes(day);
    CLI::Option* galaxy = find->add_flag("--galaxy", v.galaxy, "a galaxy is painted");
    find->add_flag("--no-galaxy", v.noGalaxy, "no galaxy")->excludes(galaxy);
    CLI::Option* planets = find->add_flag("--planets", v.planets, "the big planet and moons are painted");
    find->add_flag("--no-planets", v.noPlanets, "no planets")->excludes(planets);
    find->add_flag("--giant", v.giant, "a giant body is painted");
    // finish reads the first character of this text as a digit, which is right only because the
    // check admits nothing but these three strings.
    find->add_option("--suns", v.suns, "how many suns are painted")->type_name("0|1|2")->check(CLI::IsMember({"0", "1", "2"}));
    find->add_flag("--count", v.count, "print only how many match");
    find->footer("Found without painting the pictures.\n"
                 "For example: skyvale find --land lake --night | head -n 32 | skyvale sheet - -o lakes.png");

    CLI::App* sheet = app.add_subcommand("sheet", "a contact sheet of the pictures in LIST");
    sheet->add_option("LIST", v.number, "numbers and ranges, comma separated (1-64, 5,17,300-310), or - for "
                                        "numbers on standard input")
        ->type_name("")
        ->required();
    sheet->add_option("-o,--output", v.path, "the file (default sheet.png; a .bmp path writes BMP; - standard output)")
        ->type_name("PATH");
    sheet->add_option("--format", v.format, "bmp or png (default: png, or bmp for a .bmp path)")->type_name("FORMAT");
    sheet->add_option("--columns", v.columns, "thumbnails in a row, 1..64 (default 8)")->type_name("N");
    sheet->add_option("--thumb", v.thumb, "thumbnail size WxH, 16..640 x 12..480 (default 160x120)")
        ->type_name("WxH");
    addJobs(sheet, v);
    addProgress(sheet, v);
    sheet->footer("Thumbnails are reduced by area averaging. A sheet shows at most 4096 pictures and at most\n"
                  "256 MiB of pixels: 3776 thumbnails at the default 8 columns of 160x120, fewer at larger\n"
                  "sizes. Of a longer list it paints the first that fit, with a warning on standard error.");

    // Listed here; the wallpaper front end reads its arguments (wallpaper/command_line.cpp).
    app.add_subcommand("wallpaper", "set pictures as the desktop background, one per monitor at its size");
#ifndef _WIN32
    // The lock screen too (wallpaper/lock_command_line.cpp).
    app.add_subcommand("lock", "lock the screen with swaylock, a picture on each output at its size");
#endif
}

// The parser reads a value that starts with a dash ("--jobs -2") as another option;
// joined to its option it stays a value, which the checks below then refuse by name.
bool looksNegative(const std::string& a)
{
    // True for "-5" and "-1-3", false for "-", "-o" and "--jobs=-2". The cast is needed because
    // isdigit is undefined for negative char values.
    return a.size() > 1 && a[0] == '-' && std::isdigit(static_cast<unsigned char>(a[1]));
}

std::vector<std::string> joinDashedValues(const std::vector<std::string>& args)
{
    // Keep this list in step with the add_option calls in describeCommands. If a valued option
    // were missing here, a "-2" after it would stay a separate word and be reported as a bad image
    // number.
    static const char* const valued[] = {"-o",    "--output",  "-d",      "--dir",  "-j",     "--jobs",
                                         "--size", "--rendering", "--format", "--columns", "--thumb", "--land", "--suns"};
    std::vector<std::string> joined;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool takesValue = std::any_of(std::begin(valued), std::end(valued),
                                            [&](const char* o) { return args[i] == o; });
        // An option at the very end has no next word to join and is passed on as it is, for the
        // parser to report the missing value.
        if (takesValue && i + 1 < args.size() && looksNegative(args[i + 1])) {
            // --jobs=-2; a short option takes its value attached: -j-2.
            joined.push_back(args[i] + (args[i].rfind("--", 0) == 0 ? "=" : "") + args[i + 1]);
            // The value went out with its option, so it must not be visited again as a word of its
            // own.
            ++i;
        } else {
            joined.push_back(args[i]);
        }
    }
    return joined;
}

bool given(const CLI::App* command, const char* option)
{
    // The lookup gives null for an option the command does not define, so finish can ask about
    // --jobs or --size whatever the command is.
    const CLI::Option* o = command->get_option_no_throw(option);
    return o && o->count() > 0;
}

// The checks the parser cannot make, each with its own message.
ParsedCommandLine finish(const CLI::App& app, const Values& v)
{
    ParsedCommandLine p;
    CommandLine& line = p.line;
    const CLI::App* command = app.get_subcommands().front();
    line.help = command->help("skyvale");
    const std::string name = command->get_name();
    // Each refusal starts from a fresh result, so a partly filled p never reaches the caller.
    auto fail = [&](const std::string& message) { return usage(line.help, message, name); };
    line.progress = v.progress;

    if (given(command, "--jobs")) {
        if (!parseCount(v.jobs, line.jobs))
            return fail("--jobs needs a positive number");
    }
    if (given(command, "--size")) {
        if (!parseSize(v.size, line.width, line.height))
            return fail("--size needs WxH with " + sizeRangeText() + ": '" + printable(v.size) + "'");
    }
    if (given(command, "--rendering")) {
        if (v.rendering == "composition")
            line.rendering = SizedRendering::composition;
        else if (v.rendering == "recipe")
            line.rendering = SizedRendering::recipe;
        else
            return fail("--rendering needs composition or recipe: '" + v.rendering + "'");
    }
    // Later code reads an empty path as "not given", so an explicitly empty one has to be refused
    // before that distinction is lost.
    if (given(command, "--output") && v.path.empty())
        return fail("-o needs a path");
    line.path = v.path;

    if (name == "render") {
        if (given(command, "--dir") && v.folder.empty())
            return fail("-d needs a folder");
        if (!v.folder.empty())
            line.folder = v.folder;
        // With no -o the path is empty, so a range becomes BMP unless --format says png.
        const std::string wrongFormat = chooseFormat(v.format, given(command, "--format"), v.path, line.png, false);
        if (!wrongFormat.empty())
            return fail(wrongFormat);
        line.random = v.random;
        // The two sides are equal in both wrong cases: a number together with --random (true,
        // true), and neither of them (false, false).
        if (v.random == !v.number.empty())
            return fail("give either an image number or --random");
        if (!v.random) {
            const std::string wrong = parseNumberSpan(v.number, name, true, line.first, line.last);
            if (!wrong.empty())
                return fail(wrong);
        }
        // The text decides, not the numbers: "7-7" is still a range and goes to a folder. A
        // leading minus cannot get here, because parseCommandLine has refused it, and with
        // --random the text is empty.
        if (v.number.find('-') != std::string::npos) {
            if (!v.path.empty())
                return fail("a range is written with -d DIR, not -o");
            line.command = Command::RenderRange;
            return p;
        }
        // Refused rather than ignored. --random comes this way too, so "--random -j 4" is an
        // error.
        if (given(command, "--dir") || given(command, "--jobs"))
            return fail("-d and --jobs go with a range A-B");
        line.command = Command::Render;
        return p;
    }
    if (name == "hash" || name == "info" || name == "trace") {
        // Only info defines --json and --raw, so both flags stay false for hash and trace.
        line.command = name == "hash" ? Command::Hash : name == "info" ? Command::Info : Command::Trace;
        line.json = v.json;
        line.raw = v.raw;
        // A comma selects the explicit list in line.numbers; without one, the work is described by
        // first and last alone.
        if (name == "hash" && v.number.find(',') != std::string::npos) {
            std::string message;
            if (!parseNumberList(v.number, line.numbers, message, "hash", largestHashList))
                return fail(message);
            // These are the extremes of the list, not its ends: "5,1,9" gives first 1 and last 9.
            // Dereferencing the results needs a list that is not empty.
            line.first = *std::min_element(line.numbers.begin(), line.numbers.end());
            line.last = *std::max_element(line.numbers.begin(), line.numbers.end());
            return p;
        }
        // info and trace pass false here, in line with their help, which offers a single number.
        const std::string wrong = parseNumberSpan(v.number, name, name == "hash", line.first, line.last);
        return wrong.empty() ? p : fail(wrong);
    }
    if (name == "find") {
        line.command = Command::Find;
        FindFilter& f = line.find;
        for (int32_t k = 0; k < 4; ++k)
            if (v.land == landKindName(k))
                f.land = k;
        // Set only when one of the flags was given, so an unasked filter keeps its default. As the
        // parser refuses both together, v.day alone tells which it was; galaxy and planets work
        // the same way.
        if (v.day || v.night)
            f.day = v.day;
        if (v.galaxy || v.noGalaxy)
            f.galaxy = v.galaxy;
        if (v.planets || v.noPlanets)
            f.planets = v.planets;
        f.giant = v.giant;
        if (!v.suns.empty())
            f.suns = v.suns[0] - '0';
        f.countOnly = v.count;
        // find takes no number argument, so it covers the whole catalogue.
        line.first = 0;
        line.last = largestImageNumber;
        return p;
    }
    // sheet
    line.command = Command::Sheet;
    if (given(command, "--columns")) {
        int columns = 0;
        // A count with very many digits saturates in parseCount but is still far above 64, so it
        // is refused and not wrapped into range.
        if (!parseCount(v.columns, columns) || columns > 64)
            return fail("--columns needs a number from 1 to 64");
        line.columns = columns;
    }
    if (given(command, "--thumb")) {
        int32_t w = 0, h = 0;
        if (!readDimensions(v.thumb, w, h) || w < 16 || w > 640 || h < 12 || h > 480)
            return fail("--thumb needs WxH with W in 16..640 and H in 12..480: '" + printable(v.thumb) + "'");
        line.thumbWidth = w;
        line.thumbHeight = h;
    }
    // Filled in before the format is chosen, so that the .png extension counts when --format is
    // absent.
    if (line.path.empty())
        line.path = "sheet.png";
    const std::string wrongFormat = chooseFormat(v.format, given(command, "--format"), line.path, line.png, true);
    if (!wrongFormat.empty())
        return fail(wrongFormat);
    // Leaves line.numbers unfilled; the flag tells the caller to take the numbers from standard
    // input.
    if (v.number == "-") {
        line.numbersFromInput = true;
        return p;
    }
    std::string message;
    if (!parseNumberList(v.number, line.numbers, message, "sheet", largestSheet, &line.numbersListed))
        return fail(message);
    return p;
}

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args)
{
    // CLI11 writes into the fields of v through references bound in describeCommands, so v has to
    // stay in place until finish has read it.
    CLI::App app{overview, "skyvale"};
    Values v;
    describeCommands(app, v);
    if (args.empty())
        return usage(app.help(), "missing command", "");
    // "help" alone is the general help, "help COMMAND" that command's.
    if (args.front() == "help") {
        if (args.size() == 1)
            return parseCommandLine({"--help"});
        if (args.size() > 2)
            return usage(app.help(), "help takes one command", "");
        // This also ends "help help": the nested call receives "help" and "--help", and refuses
        // the second word here.
        if (args[1].empty() || args[1][0] == '-')
            return usage(app.help(), "help takes a command, not '" + printable(args[1]) + "'", "");
        return parseCommandLine({args[1], "--help"});
    }
    // Checked before the parser sees them: it would skip an empty argument and take a
    // negative number for an option.
    const std::vector<std::string> joined = joinDashedValues(args);
    // joined has a first word, because args was found not to be empty and joining never drops a
    // word without attaching it to another.
    const std::string& command = joined.front();
    CLI::App* chosen = nullptr;
    // Passing a filter makes CLI11 go through the commands that are defined; the calls without
    // one, further down, return only those met in the parse.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (sub->get_name() == command)
            chosen = sub;
    if (command.empty())
        return usage(app.help(), "empty argument", "");
    // A first word with a dash passes, since --help and --version come without a command.
    if (command[0] != '-' && !chosen)
        return usage(app.help(), "unknown command '" + printable(command) + "'", "");
    const std::string help = chosen ? chosen->help("skyvale") : app.help();
    const std::string chosenName = chosen ? chosen->get_name() : "";
    for (size_t i = 0; i < joined.size(); ++i) {
        // What an empty word means depends on the word before it. After an option of this command
        // that takes a value it is that value, as in -o ""; anywhere else it is refused here.
        const std::string& a = joined[i];
        // An empty value after an option is the option's to refuse (-o "").
        const bool value = i > 0 && joined[i - 1].size() > 1 && joined[i - 1][0] == '-' && chosen &&
                           chosen->get_option_no_throw(joined[i - 1]) &&
                           chosen->get_option_no_throw(joined[i - 1])->get_expected_max() != 0;
        if (a.empty() && !value)
            return usage(help, "empty argument", chosenName);
        // Values of the listed options were joined to them earlier, so what still looks negative
        // is taken for an image number, as in "render -5".
        if (looksNegative(a))
            return usage(help, imageRangeMessage, chosenName);
        // A flag takes no value: "--day=false" would otherwise be taken as "--day", or
        // dropped, without a word.
        const size_t equals = a.find('=');
        // A word that is itself an option's value is left alone, so a path such as "--a=b" after
        // -o is not mistaken for a flag.
        if (!value && a.rfind("--", 0) == 0 && equals != std::string::npos) {
            const CLI::App* owner = chosen ? chosen : &app;
            const CLI::Option* o = owner->get_option_no_throw(a.substr(0, equals));
            // Flags such as --version belong to the app, not to the command. A name unknown to
            // both is left for the parser to report.
            if (!o && chosen)
                o = app.get_option_no_throw(a.substr(0, equals));
            if (o && o->get_expected_max() == 0)
                return usage(help, a.substr(0, equals) + " takes no value: '" + printable(a) + "'", chosenName);
        }
    }
    // CLI11's vector overload of parse expects the words last to first.
    std::vector<std::string> reversed(joined.rbegin(), joined.rend());
    try {
        // The exceptions caught below derive from CLI::ParseError, so its handler has to stay last
        // or it would take help and version requests for mistakes.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        ParsedCommandLine p;
        const auto commands = app.get_subcommands();
        // A help request is no error: the text goes into line.help and status is not set to 2. The
        // command's own help is used if the parse had reached one.
        p.line.help = commands.empty() ? app.help() : commands.front()->help("skyvale");
        return p;
    } catch (const CLI::CallForVersion& e) {
        ParsedCommandLine p;
        p.line.help = std::string(e.what()) + "\n";
        return p;
    } catch (const CLI::ExtrasError&) {
        // The parser lists them as it read them, backwards: in the order given.
        const auto commands = app.get_subcommands();
        const CLI::App* owner = commands.empty() ? &app : commands.front();
        std::vector<std::string> extras = owner->remaining();
        // Surplus words may be held by the command or by the app, so the app is asked when the
        // command has none. For "render 1 2 3" the message lists "2 3".
        if (extras.empty())
            extras = app.remaining();
        std::string listed;
        for (const std::string& e : extras)
            listed += (listed.empty() ? "" : " ") + printable(e);
        const std::string lead = extras.size() == 1 ? "The following argument was not expected: "
                                                    : "The following arguments were not expected: ";
        return usage(owner->help("skyvale"), lead + listed, commands.empty() ? "" : owner->get_name());
    } catch (const CLI::ParseError& e) {
        // The parser's own exit codes (105..114) are all bad usage here.
        const auto commands = app.get_subcommands();
        // The list is empty if the parse failed before reaching a command; then the general help
        // goes with the name found in the scan above.
        return usage(commands.empty() ? app.help() : commands.front()->help("skyvale"), printable(e.what()),
                     commands.empty() ? chosenName : commands.front()->get_name());
    }
    return finish(app, v);
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height)
{
    // Parsed into locals, so width and height keep their former values when the text is refused.
    int32_t w = 0, h = 0;
    if (!readDimensions(text, w, h) || !sizeSupported(w, h))
        return false;
    width = w;
    height = h;
    return true;
}

std::string defaultFileName(int32_t imageNumber, int32_t width, int32_t height, const char* extension)
{
    std::string name = "Skyvale" + std::to_string(imageNumber);
    // The size appears only when it differs from the catalogue's: picture 12 gives
    // "Skyvale12.bmp", or "Skyvale12-1920x1080.bmp" at that size. The extension is passed without
    // its dot.
    if (width != catalogueWidth || height != catalogueHeight)
        name += "-" + std::to_string(width) + "x" + std::to_string(height);
    return name + "." + extension;
}

FileFormat formatOfPath(const std::string& path)
{
    // Cutting off the folder first keeps its dots out of the search: "out.d/pic" has no extension.
    // With no separator, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    const size_t dot = name.rfind('.');
    // No dot, a leading dot only (".profile") or a trailing one: no extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return FileFormat::None;
    // Only the part after the last dot counts, in any letter case: "a.PNG" is Png, while
    // "a.png.txt" is Unknown, which chooseFormat refuses unless --format is given.
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "bmp" ? FileFormat::Bmp : extension == "png" ? FileFormat::Png : FileFormat::Unknown;
}

} // namespace skyvale
