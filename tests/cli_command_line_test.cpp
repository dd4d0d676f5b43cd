#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

ParsedCommandLine parse(std::vector<std::string> args) { return parseCommandLine(args); }

} // namespace

TEST(ParseImageNumber, AcceptsTheRangeWithAnyLeadingZeros)
{
    EXPECT_EQ(parseImageNumber("0"), 0);
    EXPECT_EQ(parseImageNumber("32767"), 32767);
    EXPECT_EQ(parseImageNumber("00042"), 42);
    EXPECT_EQ(parseImageNumber("000012"), 12);
    EXPECT_EQ(parseImageNumber("000000000000000000032767"), 32767);
    for (const char* bad : {"", "32768", "0032768", "-1", "+5", "12a", "1e3", " 7", "7 ", "999999999999"})
        EXPECT_FALSE(parseImageNumber(bad).has_value()) << bad;
}

TEST(CommandLine, ReadsWhatEachCommandIsToDo)
{
    ParsedCommandLine p = parse({"render", "12345", "-o", "x.bmp"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Render);
    EXPECT_EQ(p.line.first, 12345);
    EXPECT_EQ(p.line.path, "x.bmp");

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

    p = parse({"hash", "7", "-j", "99999999999999999999"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Hash);
    EXPECT_EQ(p.line.first, 7);
    EXPECT_EQ(p.line.last, 7);
    EXPECT_GT(p.line.jobs, 1000); // saturated, clamped when run

    p = parse({"hash", "9,3,0010-12,3"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.numbers, (std::vector<int32_t>{9, 3, 10, 11, 12, 3})); // as given, repeats too
    EXPECT_EQ(p.line.first, 3);
    EXPECT_EQ(p.line.last, 12);

    p = parse({"info", "--json", "32767"});
    ASSERT_EQ(p.status, 0) << p.message;
    EXPECT_EQ(p.line.command, Command::Info);
    EXPECT_TRUE(p.line.json);

    for (std::vector<std::string> help : std::vector<std::vector<std::string>>{
             {"--help"}, {"help"}, {"-h"}, {"trace", "--help"}, {"render", "5", "-h"}}) {
        p = parse(help);
        EXPECT_EQ(p.status, 0) << help[0];
        EXPECT_EQ(p.line.command, Command::Help) << help[0];
        EXPECT_NE(p.line.help.find("Usage: skyvale"), std::string::npos) << help[0];
    }
}

TEST(CommandLine, UsageErrorsNameTheirCause)
{
    const struct {
        std::vector<std::string> args;
        std::string message; // empty: the image-range message alone
    } cases[] = {
        {{"render", "5-3"}, "a range A-B needs A <= B: '5-3'"},
        {{"hash", "1-2-3"}, "a range is two numbers with one dash, A-B: '1-2-3'"},
        {{"hash", "0-"}, "a range A-B needs a number after the dash: '0-'"},
        {{"hash", "0-32768"}, ""},
        {{"hash", "-5"}, ""},
        {{"info", "1-2"}, ""},
        {{"trace", "abc"}, ""},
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
        {{"render", "0-3", "--dir"}, "--dir: 1 required DIR missing"},
        {{"find", "--day", "--night"}, "--day excludes --night"},
        {{"find", "--land", "sea"}, "--land: sea not in {hills,terrain,craters,lake}"},
        {{"find", "--suns", "3"}, "--suns: 3 not in {0,1,2}"},
        {{"hash", "5", "--size", "100x100"}, "--size needs WxH with W in 320..7680 and H in 240..4320: '100x100'"},
        {{"render", "5", "--format", "gif"}, "--format needs bmp or png"},
        {{"sheet", "1,,2"}, "a list is numbers and ranges A-B separated by commas: '1,,2'"},
        {{"sheet", "1-5000"}, "a sheet takes at most 4096 pictures"},
        {{"hash", "0-32767,5"}, "a hash takes at most 32768 pictures"},
        {{"hash", "1,"}, "a list is numbers and ranges A-B separated by commas: '1,'"},
        {{"hash", "1,32768"}, ""},
        {{"info", "1,2"}, ""},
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
        const std::string shown = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(p.status, 2) << shown;
        if (c.message.empty()) {
            EXPECT_TRUE(p.onlyMessage) << shown;
            EXPECT_EQ(p.message, "Image number must be in the range of [0,32767].") << shown;
        } else {
            EXPECT_FALSE(p.onlyMessage) << shown;
            EXPECT_EQ(p.message, c.message) << shown;
            EXPECT_NE(p.line.help.find("Usage: skyvale"), std::string::npos) << shown;
        }
    }
}
