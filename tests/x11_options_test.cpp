/*
 * Feeds argument lists, without a program name, to the X11 saver's option parser and checks the
 * status, message and options it returns together. A list that parses gives status 0 and filled
 * options; a refused one gives status 2 and a message saying what was wrong. Tables carry the
 * refusals and the playlist cases, so a new limit there means a new row. The window ID parser and
 * the choice of root window are called directly with plain strings, and no display is opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skyvale/skyvale.h"
#include "x11/options.h"

using namespace skyvale;

namespace {

// The same list runs with one dash and then with two, and both must give the same options. Times
// are given in seconds but stored in milliseconds, so 7 becomes 7000 and 0.25 becomes 250.
TEST(SaverOptions, TakeOneOrTwoDashesAsModulesDo)
{
    for (const char* dashes : {"-", "--"}) {
        const std::string d = dashes;
        const ParsedSaverOptions parsed = parseSaverOptions(
            {d + "root", d + "delay", "7", d + "number", "00042", d + "classic", d + "install", d + "visual", "default",
             d + "no-shm", d + "display", ":5", d + "fade", "0.25"});
        ASSERT_EQ(parsed.status, 0) << parsed.message;
        const SaverOptions& o = parsed.options;
        EXPECT_EQ(o.target, DrawTarget::Root);
        EXPECT_EQ(o.delayMs, 7000);
        // Leading zeros do not mean octal, which would turn 00042 into 34.
        EXPECT_EQ(o.number, 42);
        EXPECT_TRUE(o.classic);
        EXPECT_FALSE(o.sharedMemory);
        EXPECT_EQ(o.display, ":5");
        EXPECT_EQ(o.fadeMs, 250);
    }
    // Image numbers as every front end reads them: leading zeros at any length.
    EXPECT_EQ(parseSaverOptions({"-number", "000001"}).options.number, 1);
    // The value counts, not the length: fifteen digits pass here, while 0000032768 is refused in
    // the next test.
    EXPECT_EQ(parseSaverOptions({"-number", "000000000032767"}).options.number, 32767);
    const SaverOptions defaults = parseSaverOptions({}).options;
    EXPECT_EQ(defaults.target, DrawTarget::OwnWindow);
    EXPECT_EQ(defaults.delayMs, 3000);
    EXPECT_FALSE(defaults.fadeMs);
    EXPECT_FALSE(defaults.number);
    EXPECT_FALSE(defaults.classic);
    EXPECT_TRUE(defaults.sharedMemory);
    EXPECT_TRUE(parseSaverOptions({"--help"}).options.help);
    EXPECT_TRUE(parseSaverOptions({"-version"}).options.version);
    EXPECT_FALSE(parseSaverOptions({}).options.version);
    // The last of -root, -window and -window-id wins.
    EXPECT_EQ(parseSaverOptions({"-root", "-window"}).options.target, DrawTarget::OwnWindow);
    const SaverOptions byId = parseSaverOptions({"-root", "-window-id", "0x2a00007"}).options;
    EXPECT_EQ(byId.target, DrawTarget::WindowId);
    EXPECT_EQ(byId.windowId, 0x2a00007ul);
}

TEST(SaverOptions, RefuseWhatTheyCannotRun)
{
    struct Case {
        std::vector<std::string> args;
        const char* message; // a part of it
    };
    // Several rows sit just past a limit: 86400.001 is a millisecond over a day, and 32768 is one
    // over the last image number. A fade of 0.0001 is a tenth of a millisecond, finer than the
    // whole milliseconds it is stored in. An empty -number value is reported as a missing one.
    const Case cases[] = {
        {{"-delay"}, "-delay needs"},
        {{"-delay", "-1"}, "not a number of seconds"},
        {{"-delay", "86400.001"}, "not a number of seconds"},
        {{"-delay", "1e3"}, "not a number of seconds"},
        {{"-fade"}, "-fade needs a number of seconds"},
        {{"-fade", "-1"}, "-fade: '-1' is not a number of seconds"},
        {{"-fade", "0.0001"}, "-fade: '0.0001' is not a number of seconds"},
        {{"-number", "32768"}, imageRangeMessage},
        {{"-number", "-1"}, imageRangeMessage},
        {{"-number", "0000032768"}, imageRangeMessage},
        {{"-number", "abc"}, "-number: 'abc' is not an image number"},
        {{"-number", "12a"}, "-number: '12a' is not an image number"},
        {{"-number", "+5"}, "-number: '+5' is not an image number"},
        {{"-number"}, "-number needs"},
        {{"-number", ""}, "-number needs"},
        {{"-window-id", "0"}, "not a window ID"},
        {{"-window-id", "0xZZ"}, "not a window ID"},
        {{"-window-id"}, "needs a window ID"},
        {{"-visual"}, "needs a visual"},
        {{"-fast"}, "unknown option '-fast'"},
        {{"---root"}, "unknown option"},
        {{"root"}, "unexpected argument 'root'"},
        {{"-"}, "unexpected argument"},
    };
    for (const Case& c : cases) {
        const ParsedSaverOptions parsed = parseSaverOptions(c.args);
        EXPECT_EQ(parsed.status, 2) << c.args[0];
        // Just a part of the text is matched, so the wording around it can change without breaking
        // a row.
        EXPECT_NE(parsed.message.find(c.message), std::string::npos) << parsed.message;
    }
}

// The playlist and the battery delay: what each command line chooses, and what is refused
// with a message naming the option.
TEST(SaverOptions, ThePlaylistAndTheBatteryDelay)
{
    // The expected numbers are the playlist after ranges are expanded, both ends included:
    // 7,12345,100-102 gives five entries in the order written. A second list replaces the first
    // instead of adding to it. The battery delay is 60000 ms when not given, and an explicit 0
    // stays 0.
    const struct {
        std::vector<std::string> args;
        std::vector<int32_t> numbers;
        bool shuffle, daily;
        int32_t batteryDelayMs;
    } good[] = {
        {{}, {}, false, false, 60000},
        {{"-numbers", "7,12345,100-102"}, {7, 12345, 100, 101, 102}, false, false, 60000},
        {{"--numbers", "5,5", "-numbers", "6"}, {6}, false, false, 60000}, // the last list
        {{"-numbers", "0-32767"}, {}, false, false, 60000},                 // all of them (checked below)
        {{"-shuffle", "--daily"}, {}, true, true, 60000},
        {{"-daily", "-numbers", "9", "-battery-delay", "120"}, {9}, false, true, 120000},
        {{"--battery-delay", "0"}, {}, false, false, 0},
        {{"-battery-delay", "1.5"}, {}, false, false, 1500},
    };
    for (const auto& c : good) {
        const ParsedSaverOptions parsed = parseSaverOptions(c.args);
        ASSERT_EQ(parsed.status, 0) << parsed.message;
        // The full range has 32768 entries, so its row leaves the list empty and just the count is
        // checked. This condition goes by the arguments; a full range written another way would be
        // compared with its row's list.
        if (c.args.size() == 2 && c.args[1] == "0-32767")
            EXPECT_EQ(parsed.options.numbers.size(), 32768u);
        else
            EXPECT_EQ(parsed.options.numbers, c.numbers) << c.args.size();
        EXPECT_EQ(parsed.options.shuffle, c.shuffle);
        EXPECT_EQ(parsed.options.daily, c.daily);
        EXPECT_EQ(parsed.options.batteryDelayMs, c.batteryDelayMs);
    }
    // A repeated picture counts towards the limit: 0-32767,1 asks for 32769 entries although 1 is
    // already in the range. These messages are compared whole, not in part.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"-numbers"}, "-numbers needs a list of image numbers"},
        {{"-numbers", ""}, "-numbers needs a list of image numbers"},
        {{"-numbers", "1,,2"}, "-numbers: a list is numbers and ranges A-B separated by commas: '1,,2'"},
        {{"-numbers", "100-20"}, "-numbers: a range A-B needs A <= B: '100-20'"},
        {{"-numbers", "7,32768"}, "-numbers: Image number must be in the range of [0,32767]."},
        {{"-numbers", "7,x"}, "-numbers: 'x' is not an image number"},
        {{"-numbers", "0-32767,1"}, "-numbers: a playlist takes at most 32768 pictures"},
        {{"-battery-delay"}, "-battery-delay needs a number of seconds"},
        {{"-battery-delay", "-5"}, "-battery-delay: '-5' is not a number of seconds from 0 to 86400"},
        {{"-battery-delay", "86401"}, "-battery-delay: '86401' is not a number of seconds from 0 to 86400"},
        {{"-shuffle", "yes"}, "unexpected argument 'yes'"},
    };
    for (const auto& c : bad) {
        const ParsedSaverOptions parsed = parseSaverOptions(c.args);
        EXPECT_EQ(parsed.status, 2) << c.message;
        EXPECT_EQ(parsed.message, c.message);
    }
}

TEST(SaverOptions, WindowIdsInHexOrDecimal)
{
    EXPECT_EQ(parseWindowId("0x400008"), 0x400008ul);
    EXPECT_EQ(parseWindowId("0X1fffffff"), 0x1ffffffful);
    EXPECT_EQ(parseWindowId("4194312"), 4194312ul);
    // X resource IDs leave the top three bits of 32 clear, so 0x20000000 is the first value too
    // large. The longest string would overflow 64 bits and must be refused, not wrapped or
    // clamped.
    for (const char* bad : {"", "0x", "0x20000000", "12a", "-5", " 5", "0", "99999999999999999999999"})
        EXPECT_FALSE(parseWindowId(bad)) << bad;

    // -root: the daemon's window when it names one, else the root window.
    EXPECT_TRUE(chooseRootWindow(nullptr).ok);
    // With no value at all the choice succeeds without an ID, which leaves the root window itself;
    // an empty or unreadable value is an error instead.
    EXPECT_FALSE(chooseRootWindow(nullptr).window);
    EXPECT_EQ(chooseRootWindow("0x400008").window, 0x400008ul);
    EXPECT_EQ(chooseRootWindow("4194312 \n").window, 4194312ul);
    EXPECT_FALSE(chooseRootWindow("").ok);
    EXPECT_FALSE(chooseRootWindow("window").ok);
}

} // namespace

// The drift and the clock: flags and the clock's two values, as given.
TEST(SaverOptions, TheDriftAndTheClock)
{
    const ParsedSaverOptions none = parseSaverOptions({});
    EXPECT_FALSE(none.options.drift);
    EXPECT_FALSE(none.options.clock);
    // Values keep their spaces, colons and percent signs; the format is not expanded while
    // parsing.
    const ParsedSaverOptions all = parseSaverOptions(
        {"-drift", "--clock", "-clock-format", "%a %H:%M:%S", "--clock-font", "DejaVu Serif:bold"});
    ASSERT_EQ(all.status, 0) << all.message;
    EXPECT_TRUE(all.options.drift);
    EXPECT_TRUE(all.options.clock);
    EXPECT_EQ(all.options.clockFormat, "%a %H:%M:%S");
    EXPECT_EQ(all.options.clockFont, "DejaVu Serif:bold");
    // -drift takes no value, so the yes after it is read as a stray argument.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } bad[] = {
        {{"-clock-format"}, "-clock-format needs a strftime format such as %H:%M"},
        {{"-clock-format", ""}, "-clock-format needs a strftime format such as %H:%M"},
        {{"-clock-font"}, "-clock-font needs a font name"},
        {{"-drift", "yes"}, "unexpected argument 'yes'"},
    };
    for (const auto& c : bad) {
        const ParsedSaverOptions parsed = parseSaverOptions(c.args);
        EXPECT_EQ(parsed.status, 2) << c.message;
        EXPECT_EQ(parsed.message, c.message);
    }
}
