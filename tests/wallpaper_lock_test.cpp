/*
 * Checks the two inputs of the lock command: the text listing of outputs, turned into monitors
 * with desktop rectangles, and the command line, split into the command's own options and those
 * handed on to swaylock. Both parsers fill an object passed in by the caller and report failure
 * through their return value. The listing's error comes back as a string, while usage errors are
 * printed to stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wallpaper/lock_command_line.h"
#include "wallpaper/wlr_outputs.h"

using namespace skyvale;

// wlr-randr's listing as it prints it: an enabled output, a turned one at a place of its
// own, and one switched off.
TEST(LockOutputs, WlrRandrListingGivesEachEnabledOutputAtItsPixels)
{
    // The entries differ in what could mislead a reader: the second output's current mode is not
    // its preferred one, and the last has a current mode but is disabled.
    const std::string listing = "DP-1 \"Dell Inc. U2415 (DP-1)\"\n"
                                "  Enabled: yes\n"
                                "  Modes:\n"
                                "    1920x1200 px, 59.950001 Hz (preferred, current)\n"
                                "    1600x1200 px, 60.000000 Hz\n"
                                "  Position: 0,0\n"
                                "  Transform: normal\n"
                                "  Scale: 1.000000\n"
                                "HDMI-A-1 \"Some monitor\"\n"
                                "  Enabled: yes\n"
                                "  Modes:\n"
                                "    1280x1024 px, 60.020000 Hz (preferred)\n"
                                "    1024x768 px, 60.000000 Hz (current)\n"
                                "  Position: 1920,-100\n"
                                "  Transform: 270\n"
                                "eDP-1 \"Laptop\"\n"
                                "  Enabled: no\n"
                                "  Modes:\n"
                                "    2560x1600 px, 60.000000 Hz (preferred, current)\n";
    std::vector<Monitor> monitors;
    std::string error;
    ASSERT_TRUE(readWlrRandr(listing, monitors, error)) << error;
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].name, "DP-1");
    EXPECT_EQ(monitors[0].rect, (ScreenRect{0, 0, 1920, 1200}));
    EXPECT_EQ(monitors[1].name, "HDMI-A-1");
    // The current mode 1024x768 turned by 270 degrees swaps its sides to 768x1024; the negative y
    // is kept as listed.
    EXPECT_EQ(monitors[1].rect, (ScreenRect{1920, -100, 768, 1024}));

    // An output without a current mode (as headless ones show) is not one to paint.
    EXPECT_FALSE(readWlrRandr("HEADLESS-1 \"Headless output 1\"\n  Enabled: yes\n  Modes:\n    0x0 px\n", monitors,
                              error));
    // The vector still holds the first listing's monitors when this call starts, so only the
    // return value and the message are checked.
    EXPECT_EQ(error, "wlr-randr lists no enabled output with a current mode");
}

TEST(LockCommandLine, SwaylocksOptionsComeAfterTheDashesUntouched)
{
    LockOptions options;
    // The first double dash ends the command's own options. The second one and the 7 after it
    // belong to swaylock, so that 7 is not a second image number.
    ASSERT_EQ(parseLockOptions({"7", "--", "--color", "000000", "-f", "--", "7"}, options), 0);
    EXPECT_EQ(options.number, 7);
    EXPECT_EQ(options.swaylock, (std::vector<std::string>{"--color", "000000", "-f", "--", "7"}));

    // A fresh object for each parse, so that no value left by an earlier one can satisfy a check.
    LockOptions plain;
    ASSERT_EQ(parseLockOptions({}, plain), 0);
    EXPECT_FALSE(plain.number);
    EXPECT_FALSE(plain.daily);
    EXPECT_TRUE(plain.swaylock.empty());

    LockOptions daily;
    // A date is accepted only together with --daily; the next test has it refused alone.
    ASSERT_EQ(parseLockOptions({"--daily", "--date", "2026-12-25", "--dry-run"}, daily), 0);
    EXPECT_TRUE(daily.daily && daily.dateGiven && daily.dryRun);
    EXPECT_EQ(daily.date, "2026-12-25");
}

TEST(LockCommandLine, BadUsageIsRefused)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"7", "--daily"}, {"--date", "2026-12-25"}, {"32768"}, {"abc"}, {"--color", "000000"}, {"7", "8"}}) {
        LockOptions options;
        // Capturing has to start before the parse, which prints its message itself, and is ended
        // again in every round by fetching the text.
        testing::internal::CaptureStderr();
        EXPECT_EQ(parseLockOptions(args, options), 2) << args.front();
        const std::string said = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(said.rfind("skyvale lock: ", 0), 0u) << said;
    }
}
