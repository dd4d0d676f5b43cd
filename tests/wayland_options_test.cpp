/*
 * Checks the Wayland front end's command line and the size of the buffer it paints for an output.
 * Each option test sends a list of arguments through one helper and reads back a status, a message
 * and the options: status 0 means the options hold, status 2 a usage error with its exact text.
 * The buffer test is a table that pairs an output's mode, turn and scale and its logical size with
 * the expected plan.
 */
#include <gtest/gtest.h>

#include "wayland/options.h"
#include "wayland/output_size.h"

using namespace skyvale;

namespace {

// Takes the list by value so that a test can write the arguments as a braced list. Program name
// and subcommand are not part of it.
ParsedWaylandOptions parse(std::vector<std::string> args)
{
    return parseWaylandOptions(args);
}

TEST(WaylandOptions, DefaultsAreTheSaversAndTheBackgroundIsSlower)
{
    // Seconds on the command line become milliseconds in the options: the saver's default is 3 s,
    // the background's 600 s.
    const ParsedWaylandOptions saver = parse({});
    ASSERT_EQ(saver.status, 0);
    EXPECT_FALSE(saver.options.background);
    EXPECT_EQ(saver.options.delayMs, 3000);
    const ParsedWaylandOptions background = parse({"--background"});
    EXPECT_TRUE(background.options.background);
    EXPECT_EQ(background.options.delayMs, 600000);
    // A delay given keeps its value whichever comes first.
    EXPECT_EQ(parse({"--delay", "2", "--background"}).options.delayMs, 2000);
    // The background's slower default must not replace a delay that was given, so both orders are
    // tried; 0.25 s becomes 250 ms.
    EXPECT_EQ(parse({"--background", "--delay=0.25"}).options.delayMs, 250);
}

TEST(WaylandOptions, EveryOptionInBothSpellings)
{
    // Mixes the two ways to give a value, after an equals sign and as the next argument.
    const ParsedWaylandOptions parsed =
        parse({"--number=4242", "--classic", "--output", "HDMI-A-1", "--verbose", "--delay", "1.5", "--fade", "0.5"});
    ASSERT_EQ(parsed.status, 0) << parsed.message;
    EXPECT_EQ(parsed.options.number, 4242);
    EXPECT_TRUE(parsed.options.classic);
    EXPECT_EQ(parsed.options.output, "HDMI-A-1");
    EXPECT_TRUE(parsed.options.verbose);
    EXPECT_EQ(parsed.options.delayMs, 1500);
    EXPECT_EQ(parsed.options.fadeMs, 500);
    EXPECT_EQ(parse({"--fade=0"}).options.fadeMs, 0);
    // An absent fade differs from a fade of 0: the option stays empty until it is given, so the
    // caller can tell the two apart.
    EXPECT_FALSE(parse({}).options.fadeMs);
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_FALSE(parse({"--help"}).options.version);
    // Image numbers as every front end reads them: leading zeros at any length.
    EXPECT_EQ(parse({"--number", "000001"}).options.number, 1);
    // Fifteen digits, yet the value is 32767, so the range must be judged by value and not by the
    // length of the text.
    EXPECT_EQ(parse({"--number=000000000032767"}).options.number, 32767);
}

TEST(WaylandOptions, UsageErrors)
{
    // The limits are tried from just outside: 32768 for a number and 86400.001 for a delay. A
    // delay of 0.0001 s, finer than a millisecond, is refused rather than rounded to 0. A missing
    // value and an empty one after the equals sign give the same message.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--number", "32768"}, "Image number must be in the range of [0,32767]."},
        {{"--number", "-1"}, "Image number must be in the range of [0,32767]."},
        {{"--number", "0000032768"}, "Image number must be in the range of [0,32767]."},
        {{"--number", "abc"}, "--number: 'abc' is not an image number"},
        {{"--number=12a"}, "--number: '12a' is not an image number"},
        {{"--number", " 7"}, "--number: ' 7' is not an image number"},
        {{"--number"}, "--number needs an image number"},
        {{"--number="}, "--number needs an image number"},
        {{"--delay", "86400.001"}, "--delay: '86400.001' is not a number of seconds from 0 to 86400"},
        {{"--delay", "1e3"}, "--delay: '1e3' is not a number of seconds from 0 to 86400"},
        {{"--delay", "."}, "--delay: '.' is not a number of seconds from 0 to 86400"},
        {{"--delay", "0.0001"}, "--delay: '0.0001' is not a number of seconds from 0 to 86400"},
        {{"--fade"}, "--fade needs a number of seconds"},
        {{"--fade=1s"}, "--fade: '1s' is not a number of seconds from 0 to 86400"},
        {{"--output="}, "--output needs an output's name"},
        {{"--classic=yes"}, "--classic takes no value"},
        {{"--root"}, "unknown option '--root'"},
        {{"4242"}, "unexpected argument '4242'"},
        {{""}, "unexpected argument ''"},
        {{"-x"}, "unknown option '-x'"},
        {{"--help=1"}, "--help takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"-version"}, "unknown option '-version'"},
    };
    for (const auto& c : cases) {
        const ParsedWaylandOptions parsed = parse(c.args);
        // Every case needs at least one argument, since the first one labels a failure.
        EXPECT_EQ(parsed.status, 2) << c.args[0];
        EXPECT_EQ(parsed.message, c.message);
    }
}

// The playlist and the battery delay, GNU style: what each command line chooses, and what
// is refused with a message naming the option.
TEST(WaylandOptions, ThePlaylistAndTheBatteryDelay)
{
    // The delay on battery is 60000 ms unless given. Ranges include both ends, so 100-102 adds
    // three numbers, and the order of the list is kept.
    const struct {
        std::vector<std::string> args;
        std::vector<int32_t> numbers;
        bool shuffle, daily;
        int32_t batteryDelayMs;
    } good[] = {
        {{}, {}, false, false, 60000},
        {{"--numbers", "7,12345,100-102"}, {7, 12345, 100, 101, 102}, false, false, 60000},
        {{"--numbers=5,5", "--numbers", "6"}, {6}, false, false, 60000}, // the last list
        {{"--shuffle", "--daily", "--background"}, {}, true, true, 60000},
        {{"--daily", "--numbers=9", "--battery-delay=120"}, {9}, false, true, 120000},
        {{"--battery-delay", "0.25"}, {}, false, false, 250},
    };
    for (const auto& c : good) {
        const ParsedWaylandOptions parsed = parse(c.args);
        // Fatal, with the parser's own message shown, since the options mean nothing after a usage
        // error.
        ASSERT_EQ(parsed.status, 0) << parsed.message;
        EXPECT_EQ(parsed.options.numbers, c.numbers);
        EXPECT_EQ(parsed.options.shuffle, c.shuffle);
        EXPECT_EQ(parsed.options.daily, c.daily);
        EXPECT_EQ(parsed.options.batteryDelayMs, c.batteryDelayMs);
    }
    // The range 0-32767 alone fills the limit of 32768 pictures, so the one number after it is too
    // many, even though the range already contains it. The argument -4 is taken as the list's
    // value and not as an option, which is why the message speaks of the range.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--numbers"}, "--numbers needs a list of image numbers"},
        {{"--numbers="}, "--numbers needs a list of image numbers"},
        {{"--numbers", "1,"}, "--numbers: a list is numbers and ranges A-B separated by commas: '1,'"},
        {{"--numbers=3-1"}, "--numbers: a range A-B needs A <= B: '3-1'"},
        {{"--numbers", "-4"}, "--numbers: Image number must be in the range of [0,32767]."},
        {{"--numbers", "12a"}, "--numbers: '12a' is not an image number"},
        {{"--numbers", "0-32767,1"}, "--numbers: a playlist takes at most 32768 pictures"},
        {{"-numbers", "1"}, "unknown option '-numbers'"},
        {{"--shuffle=yes"}, "--shuffle takes no value"},
        {{"--daily=1"}, "--daily takes no value"},
        {{"--battery-delay"}, "--battery-delay needs a number of seconds"},
        {{"--battery-delay=1e3"}, "--battery-delay: '1e3' is not a number of seconds from 0 to 86400"},
    };
    for (const auto& c : bad) {
        const ParsedWaylandOptions parsed = parse(c.args);
        EXPECT_EQ(parsed.status, 2) << c.message;
        EXPECT_EQ(parsed.message, c.message);
    }
}

TEST(WaylandBuffer, PaintedAtTheOutputsPixels)
{
    const struct {
        // In order: the mode's width and height, the turn in quarters and the whole-number scale.
        // An odd turn swaps the sides.
        OutputGeometry output;
        // The size the compositor configured, in logical units; 0 x 0 while there is none yet.
        int32_t logicalWidth, logicalHeight;
        // Whether a viewport can be used to stretch the buffer to the logical size.
        bool viewporter;
        // In order: width, height, buffer scale, whether a viewport is needed and whether the
        // output is beyond the largest picture. Most rows leave out the last value, which then
        // counts as false.
        BufferPlan expected;
    } cases[] = {
        // Scale 1 and 2: the mode's pixels, the scale told to the compositor.
        {{1920, 1080, 0, 1}, 1920, 1080, true, {1920, 1080, 1, false}},
        {{3840, 2160, 0, 2}, 1920, 1080, true, {3840, 2160, 2, false}},
        // Turned a quarter: the sides swap.
        {{1920, 1080, 1, 1}, 1080, 1920, true, {1080, 1920, 1, false}},
        {{1920, 1080, 3, 2}, 540, 960, false, {1080, 1920, 2, false}},
        // A fractional scale (1.5 told as 2): the mode's pixels through a viewport.
        {{2880, 1620, 0, 2}, 1920, 1080, true, {2880, 1620, 1, true}},
        {{2880, 1620, 0, 2}, 1920, 1080, false, {3840, 2160, 2, false}},
        // No configured size yet: from the mode.
        {{1600, 1200, 0, 2}, 0, 0, true, {1600, 1200, 2, false}},
        {{0, 0, 0, 1}, 0, 0, true, {0, 0, 1, false}},
        // Beyond the largest picture (a buffer of 16000 x 9000 pixels would pass 2 GiB at
        // scale 2 and more): the largest picture in its proportions, stretched by a viewport;
        // without one, the logical size at scale 1 where that is small enough, else none.
        {{16000, 9000, 0, 1}, 16000, 9000, true, {7680, 4320, 1, true, true}},
        {{16000, 9000, 0, 2}, 8000, 4500, true, {7680, 4320, 1, true, true}},
        {{16000, 9000, 0, 4}, 4000, 2250, false, {4000, 2250, 1, false, true}},
        {{16000, 9000, 0, 1}, 16000, 9000, false, {0, 0, 1, false, true}},
        {{7680, 4320, 0, 1}, 7680, 4320, false, {7680, 4320, 1, false, false}},
    };
    for (const auto& c : cases) {
        // For the fractional case, 2880 / 1920 is 1.5 while the scale says 2. With a viewport the
        // buffer keeps the mode's 2880x1620 at scale 1; without one it must be the logical size
        // times 2, 3840x2160. For 16000x9000 the largest picture in proportion is 7680x4320, a
        // factor of 0.48, and an output of exactly that size is not beyond it.
        const BufferPlan plan = planBuffer(c.output, c.logicalWidth, c.logicalHeight, c.viewporter);
        EXPECT_EQ(plan.width, c.expected.width) << c.output.modeWidth << " scale " << c.output.scale;
        EXPECT_EQ(plan.height, c.expected.height) << c.output.modeWidth << " scale " << c.output.scale;
        EXPECT_EQ(plan.bufferScale, c.expected.bufferScale) << c.output.modeWidth;
        EXPECT_EQ(plan.viewport, c.expected.viewport) << c.output.modeWidth;
        EXPECT_EQ(plan.beyondLargest, c.expected.beyondLargest) << c.output.modeWidth;
    }
}

} // namespace

// The drift and the clock, GNU style.
TEST(WaylandOptions, TheDriftAndTheClock)
{
    // The format contains colons and percent signs and the font name contains spaces; both must
    // arrive unchanged.
    const ParsedWaylandOptions all =
        parse({"--drift", "--clock", "--clock-format=%H:%M:%S", "--clock-font", "DejaVu Sans Mono"});
    ASSERT_EQ(all.status, 0) << all.message;
    EXPECT_TRUE(all.options.drift);
    EXPECT_TRUE(all.options.clock);
    EXPECT_EQ(all.options.clockFormat, "%H:%M:%S");
    EXPECT_EQ(all.options.clockFont, "DejaVu Sans Mono");
    // The two options with text refuse an empty value, and the two switches refuse any value at
    // all.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"--clock-format"}, "--clock-format needs a strftime format such as %H:%M"},
        {{"--clock-format="}, "--clock-format needs a strftime format such as %H:%M"},
        {{"--clock-font="}, "--clock-font needs a font name"},
        {{"--drift=1"}, "--drift takes no value"},
        {{"--clock=yes"}, "--clock takes no value"},
    };
    for (const auto& c : bad) {
        const ParsedWaylandOptions parsed = parse(c.args);
        EXPECT_EQ(parsed.status, 2) << c.message;
        EXPECT_EQ(parsed.message, c.message);
    }
}
