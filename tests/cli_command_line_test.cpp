/*
 * Checks how image numbers, whole command lines and lists from standard input are read, mostly
 * through tables of input and expected result. The readers return their outcome as a value with a
 * status and a message, so the tests compare fields and need no child process: 0 is success, 2 a
 * usage error and 1 a failed read. Messages are compared word for word, so a change of wording in
 * the readers has to be made here as well. Standard input is played by a function that hands out a
 * string in small pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/number_input.h"

using namespace skyvale;

namespace {

// Lets a test write the arguments as a braced list. It does not look at the outcome, so a test
// that goes on to read the line's fields checks status first.
ParsedCommandLine parse(std::vector<std::string> args) { return parseCommandLine(args); }

} // namespace

// The renderer's arguments are read as every front end reads an image number
// (frontend_image_number_test.cpp); what it adds is a message fit for a terminal.
TEST(NumberArgument, AcceptsTheRangeWithAnyLeadingZerosAndSaysWhatIsWrong)
{
    // The zeros show that the value counts and not the length of the text: 0032768 is out of
    // range, while 32767 behind many zeros is accepted. In the last row the input holds a real
    // escape byte and the expected message its four printable characters, so that a terminal does
    // not act on it.
    const struct {
        const char* text;
        int32_t number; // -1: refused with `problem`
        const char* problem;
    } cases[] = {
        {"0", 0, ""},
        {"32767", 32767, ""},
        {"00042", 42, ""},
        {"000000000000000000032767", 32767, ""},
        {"32768", -1, "Image number must be in the range of [0,32767]."},
        {"0032768", -1, "Image number must be in the range of [0,32767]."},
        {"999999999999", -1, "Image number must be in the range of [0,32767]."},
        {"-1", -1, "Image number must be in the range of [0,32767]."},
        {"", -1, "'' is not an image number"},
        {"+5", -1, "'+5' is not an image number"},
        {"12a", -1, "'12a' is not an image number"},
        {"1e3", -1, "'1e3' is not an image number"},
        {" 7", -1, "' 7' is not an image number"},
        {"7\x1b[2J", -1, "'7\\x1b[2J' is not an image number"},
    };
    for (const auto& c : cases) {
        std::string problem;
        const std::optional<int32_t> n = readNumberArgument(c.text, problem);
        if (c.number < 0) {
            EXPECT_FALSE(n.has_value()) << c.text;
        } else {
            ASSERT_TRUE(n.has_value()) << c.text << ": " << problem;
            EXPECT_EQ(*n, c.number) << c.text;
        }
        // Checked for accepted numbers too: problem is new for each row, so it must still be empty
        // after a success.
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

TEST(CommandLine, ReadsWhatEachCommandIsToDo)
{
    ParsedCommandLine p = parse({"render", "12345", "-o", "x.bmp"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Render);
    EXPECT_EQ(p.line.first, 12345);
    EXPECT_EQ(p.line.path, "x.bmp");

    // The same word, render, becomes another command when its number is a range, and the leading
    // zeros of 0020 do not matter.
    p = parse({"render", "10-0020", "-d", "out", "--jobs", "3"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::RenderRange);
    EXPECT_EQ(p.line.first, 10);
    EXPECT_EQ(p.line.last, 20);
    EXPECT_EQ(p.line.folder, "out");
    EXPECT_EQ(p.line.jobs, 3);

    p = parse({"render", "--random"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_TRUE(p.line.random);

    // A single number fills both ends, so the hash of 7 is the range 7 to 7. The job count is too
    // large for 64 bits and must neither wrap round nor be refused.
    p = parse({"hash", "7", "-j", "99999999999999999999"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Hash);
    EXPECT_EQ(p.line.first, 7);
    EXPECT_EQ(p.line.last, 7);
    EXPECT_GT(p.line.jobs, 1000); // saturated, clamped when run

    // first and last are the smallest and largest numbers named, 3 and 12, not the ends of the
    // list, which are 9 and 3.
    p = parse({"hash", "9,3,0010-12,3"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.numbers, (std::vector<int32_t>{9, 3, 10, 11, 12, 3})); // as given, repeats too
    EXPECT_EQ(p.line.first, 3);
    EXPECT_EQ(p.line.last, 12);

    p = parse({"info", "--json", "32767"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Info);
    EXPECT_TRUE(p.line.json);
    EXPECT_FALSE(p.line.raw);
    p = parse({"info", "000042", "--raw"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.first, 42);
    EXPECT_TRUE(p.line.raw);
    EXPECT_FALSE(p.line.json);

    // Help wins wherever it is asked for, even after a complete command such as render 5, and it
    // counts as success, not as a usage error.
    for (std::vector<std::string> help : std::vector<std::vector<std::string>>{
             {"--help"}, {"help"}, {"-h"}, {"trace", "--help"}, {"render", "5", "-h"}}) {
        p = parse(help);
        EXPECT_EQ(p.status, 0) << help[0];
        EXPECT_EQ(p.line.command, Command::Help) << help[0];
        EXPECT_NE(p.line.help.find("Usage: skyvale"), std::string::npos) << help[0];
    }
    // help COMMAND is that command's help, as COMMAND --help is.
    EXPECT_EQ(parse({"help", "render"}).line.help, parse({"render", "--help"}).line.help);
    EXPECT_NE(parse({"help", "sheet"}).line.help.find("Usage: skyvale sheet"), std::string::npos);
    p = parse({"--version"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Help);
    EXPECT_EQ(p.line.help, std::string("skyvale ") + SKYVALE_VERSION + "\n");

    // The file's format: --format, else the path's extension (any case), else the command's own.
    const struct { std::vector<std::string> args; bool png; } formats[] = {
        {{"render", "1", "-o", "a.PNG"}, true},   {{"render", "1", "-o", "a.bmp"}, false},
        {{"render", "1", "-o", "-"}, false},      {{"render", "1", "-o", "/dev/stdout"}, false},
        {{"render", "1", "-o", "noext"}, false},  {{"render", "1", "-o", "x.jpg", "--format", "png"}, true},
        {{"render", "1", "-o", ".png"}, false},   {{"render", "1", "-o", "dir.png/x"}, false},
        {{"sheet", "1"}, true},                   {{"sheet", "1", "-o", "-"}, true},
        {{"sheet", "1", "-o", "s.Bmp"}, false},   {{"sheet", "1", "-o", "-", "--format", "bmp"}, false},
        {{"render", "1-2", "--format", "png"}, true},
    };
    // A name that is only .png has no extension, and a dot in a folder's name does not count, so
    // both fall back to the bmp of render. With --format png even x.jpg is accepted, a path that
    // is refused without it.
    for (const auto& f : formats) {
        p = parse(f.args);
        // The failure text shows the argument at index 3, the path in the rows with -o; the
        // remainder keeps the index inside shorter rows, as 3 % 2 = 1 does for sheet 1.
        ASSERT_EQ(p.status, 0) << f.args[3 % f.args.size()] << ": " << p.message;
        EXPECT_EQ(p.line.png, f.png) << f.args[3 % f.args.size()];
    }
    // A sheet list longer than a sheet takes keeps its first numbers and says how many it named.
    p = parse({"sheet", "1-5000,7"});
    ASSERT_EQ(p.status, 0) << p.message;
    // The list starts at 1, so the last number kept equals the count kept. numbersListed also
    // counts what was dropped: 5000 from the range and one for the 7.
    EXPECT_EQ(p.line.numbers.size(), largestSheet);
    EXPECT_EQ(p.line.numbers.back(), int32_t(largestSheet));
    EXPECT_EQ(p.line.numbersListed, 5001u);
    EXPECT_TRUE(parse({"find", "--day", "--progress"}).status == 2); // find paints nothing: no progress
}

TEST(CommandLine, UsageErrorsNameTheirCause)
{
    const std::string range = "Image number must be in the range of [0,32767].";
    // Each row has one expected message, which also settles which error is reported when several
    // could be. A dash before digits is read as a number out of range, even for -0, and not as an
    // unknown option. In render 1 x.bmp -o the missing path is named before the stray argument.
    // The list 0-32767,5 names 32769 pictures, one more than a hash takes, although 5 is a repeat.
    // In 3OO the last two characters are letters.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"render", "5-3"}, "a range A-B needs A <= B: '5-3'"},
        {{"hash", "1-2-3"}, "a range is two numbers with one dash, A-B: '1-2-3'"},
        {{"hash", "0-"}, "a range A-B needs a number after the dash: '0-'"},
        {{"hash", "0-32768"}, range},
        {{"hash", "-5"}, range},
        {{"render", "32768"}, range},
        {{"render", "-0"}, range},
        {{"info", "1-3"}, "info takes one image number, not a range: '1-3'"},
        {{"trace", "5-9"}, "trace takes one image number, not a range: '5-9'"},
        {{"trace", "abc"}, "'abc' is not an image number"},
        {{"render", "abc"}, "'abc' is not an image number"},
        {{"render", "12a"}, "'12a' is not an image number"},
        {{"render", "1.5"}, "'1.5' is not an image number"},
        {{"render", "+5"}, "'+5' is not an image number"},
        {{"render", "1,2"}, "render takes one image number or a range A-B, not a list: '1,2'"},
        {{"render", "3-x"}, "'x' is not an image number"},
        {{"hash", "0-1e3"}, "'1e3' is not an image number"},
        {{"hash", "abc-5"}, "'abc' is not an image number"},
        {{"render", "5", "-o", ""}, "-o needs a path"},
        {{"render", "5", "-o"}, "--output: 1 required PATH missing"},
        {{"render", "0-3", "-d", ""}, "-d needs a folder"},
        {{"render", "0-3", "--jobs", "0"}, "--jobs needs a positive number"},
        {{"hash", "0-3", "--jobs", "-2"}, "--jobs needs a positive number"},
        {{"hash", "0-3", "--jobs", ""}, "--jobs needs a positive number"},
        {{"render", "", "5"}, "empty argument"},
        {{"info", "5", ""}, "empty argument"},
        {{"render", "3", "4"}, "The following argument was not expected: 4"},
        {{"info", "3", "--yaml"}, "The following argument was not expected: --yaml"},
        {{"render", "1", "x.bmp", "-o"}, "--output: 1 required PATH missing"},
        {{"render", "1", "x.bmp", "y.bmp"}, "The following arguments were not expected: x.bmp y.bmp"},
        {{"render", "1", "-o", "x.jpg"},
         "cannot write '.jpg' files: the formats are bmp and png (a .bmp or .png path, or --format)"},
        {{"sheet", "1", "-o", "dir.d/sheet.Tiff"},
         "cannot write '.Tiff' files: the formats are bmp and png (a .bmp or .png path, or --format)"},
        {{"render", "1", "-o", "a\x1b[2Jb.jpg"},
         "cannot write '.jpg' files: the formats are bmp and png (a .bmp or .png path, or --format)"},
        {{"hash", "1\x1b-x"}, "'1\\x1b' is not an image number"},
        {{"hash", "1-2-\x1b"}, "a range is two numbers with one dash, A-B: '1-2-\\x1b'"},
        {{"find", "--day=false"}, "--day takes no value: '--day=false'"},
        {{"find", "--night=off"}, "--night takes no value: '--night=off'"},
        {{"find", "--galaxy=0"}, "--galaxy takes no value: '--galaxy=0'"},
        {{"find", "--no-planets=no"}, "--no-planets takes no value: '--no-planets=no'"},
        {{"find", "--giant=true", "--count"}, "--giant takes no value: '--giant=true'"},
        {{"find", "--count=1"}, "--count takes no value: '--count=1'"},
        {{"info", "3", "--json=false"}, "--json takes no value: '--json=false'"},
        {{"render", "--random=0"}, "--random takes no value: '--random=0'"},
        {{"hash", "1", "--progress=no"}, "--progress takes no value: '--progress=no'"},
        {{"help", "paint"}, "unknown command 'paint'"},
        {{"help", "render", "hash"}, "help takes one command"},
        {{"help", "--all"}, "help takes a command, not '--all'"},
        {{"render", "0-3", "--dir"}, "--dir: 1 required DIR missing"},
        {{"find", "--day", "--night"}, "--day excludes --night"},
        {{"find", "--land", "sea"}, "--land: sea not in {hills,terrain,craters,lake}"},
        {{"find", "--suns", "3"}, "--suns: 3 not in {0,1,2}"},
        {{"hash", "5", "--size", "100x100"}, "--size needs WxH with W in 320..7680 and H in 240..4320: '100x100'"},
        {{"render", "5", "--format", "gif"}, "--format needs bmp or png"},
        {{"sheet", "1,,2"}, "a list is numbers and ranges A-B separated by commas: '1,,2'"},
        {{"hash", "0-32767,5"}, "a hash takes at most 32768 pictures"},
        {{"hash", "1,"}, "a list is numbers and ranges A-B separated by commas: '1,'"},
        {{"hash", "1,32768"}, range},
        {{"hash", "1,x"}, "'x' is not an image number"},
        {{"sheet", "5,17,3OO"}, "'3OO' is not an image number"},
        {{"info", "1,2"}, "info takes one image number, not a list: '1,2'"},
        {{"info", "3", "--raw", "--json"}, "--json excludes --raw"},
        {{"sheet", "1", "--thumb", "16x"}, "--thumb needs WxH with W in 16..640 and H in 12..480: '16x'"},
        {{"sheet", "1", "--thumb", "8x8"}, "--thumb needs WxH with W in 16..640 and H in 12..480: '8x8'"},
        {{"render", "3-4", "-o", "x.bmp"}, "a range is written with -d DIR, not -o"},
        {{"render", "3", "--jobs", "2"}, "-d and --jobs go with a range A-B"},
        {{"render", "3", "--random"}, "give either an image number or --random"},
        {{"hash"}, "N is required"},
        {{"paint", "3"}, "unknown command 'paint'"},
        {{}, "missing command"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine p = parseCommandLine(c.args);
        // The rows may have no argument or just one, so both cases are handled before an element
        // is read.
        const std::string shown = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(p.status, 2) << shown;
        EXPECT_EQ(p.message, c.message) << shown;
    }
}

namespace {

// Input handed over in pieces of `step` bytes, then an end or a failure with `error`.
InputReader pieces(std::string text, size_t step, int error = 0)
{
    // The lambda is not mutable, so its position lives behind a pointer. Copies of the reader
    // share that position and go on where the last one stopped instead of starting the text again.
    auto at = std::make_shared<size_t>(0);
    return [text, step, error, at](char* buffer, size_t capacity) -> long {
        // The end or the failure comes only after the whole text has been handed over, and again
        // on each further call. As with read(), 0 means the end and -1 a failure with its cause in
        // errno.
        if (*at == text.size()) {
            if (error == 0)
                return 0;
            errno = error;
            return -1;
        }
        // The capacity is part of the minimum so that a large step cannot write past the caller's
        // buffer.
        const size_t n = std::min({step, capacity, text.size() - *at});
        std::memcpy(buffer, text.data() + *at, n);
        *at += n;
        return long(n);
    };
}

} // namespace

// Standard input's lists: read whole, whatever the pieces they come in; past the cap
// counted, not kept; a NUL byte, a bad list or a failed read are errors with a cause.
TEST(NumberInput, ReadsListsOfAnyLength)
{
    std::string list = "7";
    std::vector<int32_t> expected = {7};
    // The text comes to 501 bytes before the newline, so small steps cut numbers apart. With a
    // step of 255 and room for it, the first piece ends in 105 and the next begins with the 0 of
    // 1050; a reader that parsed each piece alone would see two numbers.
    for (int n = 1000; n < 1100; ++n) {
        list += "," + std::to_string(n);
        expected.push_back(n);
    }
    for (size_t step : {size_t(1), size_t(3), size_t(255), size_t(100000)}) {
        const NumberInput in = readNumberInput(pieces(list + "\n", step), {}, largestSheet);
        EXPECT_EQ(in.status, 0) << step << ": " << in.message;
        EXPECT_EQ(in.numbers, expected) << step;
        EXPECT_EQ(in.listed, expected.size()) << step;
    }
    // The number passed in, 1, comes before those read. Pieces of two bytes split 17 between its
    // digits, and runs of different white space must not produce empty entries.
    const NumberInput spaced = readNumberInput(pieces(" 5\t17\r\n300-302\f\v9", 2), {1}, largestSheet);
    EXPECT_EQ(spaced.numbers, (std::vector<int32_t>{1, 5, 17, 300, 301, 302, 9}));

    const NumberInput many = readNumberInput(pieces("0-4999 12", 7), {}, largestSheet);
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(many.numbers.size(), largestSheet);
    // This range starts at 0, so the last number kept is one less than the count kept. The 12
    // after it is past the cap but still counted, which makes 5001.
    EXPECT_EQ(many.numbers.back(), int32_t(largestSheet) - 1);
    EXPECT_EQ(many.listed, 5001u);

    // The first text is given its length, as it would otherwise end at the NUL, and is written as
    // two literals because \02 would be read as a single octal escape. An error of 0 means that
    // the input ends normally. The row with EIO delivers three good numbers before it fails and
    // must still be reported as a failed read, with status 1 instead of 2.
    const struct {
        std::string text;
        int error;
        int status;
        std::string message;
    } bad[] = {
        {std::string("1\0" "2", 3), 0, 2, "standard input: a NUL byte is no part of a list of numbers"},
        {"1 2 3", EIO, 1, "cannot read standard input: Input/output error"},
        {"", EISDIR, 1, "cannot read standard input: Is a directory"},
        {"1,,2", 0, 2, "standard input: a list is numbers and ranges A-B separated by commas: '1,,2'"},
        {"4 1050-1049", 0, 2, "standard input: a range A-B needs A <= B: '1050-1049'"},
        {"40000", 0, 2, "standard input: Image number must be in the range of [0,32767]."},
        {"5 17\n3OO", 0, 2, "standard input: '3OO' is not an image number"},
    };
    for (const auto& b : bad) {
        // Pieces of two bytes make sure that a message quotes the whole faulty item, such as
        // 1050-1049, and not just the part that came last.
        const NumberInput in = readNumberInput(pieces(b.text, 2, b.error), {}, largestSheet);
        EXPECT_EQ(in.status, b.status) << b.message;
        EXPECT_EQ(in.message, b.message);
    }
}
