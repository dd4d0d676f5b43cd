/*
 * Checks how a screen saver's command line is read on Windows. One table drives the full parser,
 * which gives a mode, the owner of the settings dialog and a window handle. A separate test covers
 * a simpler scan that looks only for a slash followed by s, anywhere in the line, and so can
 * disagree with the parser.
 */
#include <gtest/gtest.h>

#include "windows/logic/saver_command.h"

using namespace skyvale;

namespace {

// One command line with the whole result expected from it.
struct CommandCase {
    const char* line;
    SaverMode mode;
    DialogOwner owner;
    // The handle as a number, or 0 when the line names no window.
    uint64_t window;
};

class SaverCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SaverCommandTest, DispatchesTheSwitch)
{
    const CommandCase& c = GetParam();
    const SaverCommand command = parseSaverCommand(c.line);
    EXPECT_EQ(command.mode, c.mode) << c.line;
    EXPECT_EQ(command.owner, c.owner) << c.line;
    EXPECT_EQ(command.window, c.window) << c.line;
}

// No switch and an unknown one both open the settings without an owner, while /c alone takes the
// foreground window. The first handle refused is 2 to the power of 64, one past the largest; the
// next, ten times the largest, would wrap to a nonzero value, so a check for 0 after the
// arithmetic would miss it. After /c an overlong handle falls back to the foreground window.
INSTANTIATE_TEST_SUITE_P(
    Switches, SaverCommandTest,
    ::testing::Values(
        CommandCase{"Skyvale.scr", SaverMode::configure, DialogOwner::none, 0},
        CommandCase{"\"C:\\Program Files\\Sky vale\\Skyvale.scr\"  ", SaverMode::configure,
                    DialogOwner::none, 0},
        CommandCase{"Skyvale.scr /s", SaverMode::fullScreen, DialogOwner::none, 0},
        CommandCase{"Skyvale.scr /S", SaverMode::fullScreen, DialogOwner::none, 0},
        CommandCase{"Skyvale.scr -s", SaverMode::fullScreen, DialogOwner::none, 0},
        CommandCase{"Skyvale.scr s", SaverMode::fullScreen, DialogOwner::none, 0},
        // The program name is skipped, so a letter inside a quoted path is no switch.
        CommandCase{"\"C:\\a /s dir\\Skyvale.scr\" /c", SaverMode::configure,
                    DialogOwner::foreground, 0},
        CommandCase{"Skyvale.scr /c", SaverMode::configure, DialogOwner::foreground, 0},
        CommandCase{"Skyvale.scr /C:1312", SaverMode::configure, DialogOwner::given, 1312},
        CommandCase{"Skyvale.scr -c:65536", SaverMode::configure, DialogOwner::given, 65536},
        CommandCase{"Skyvale.scr /p 4242", SaverMode::preview, DialogOwner::none, 4242},
        CommandCase{"Skyvale.scr /P:77", SaverMode::preview, DialogOwner::none, 77},
        CommandCase{"Skyvale.scr /l 9", SaverMode::preview, DialogOwner::none, 9},
        CommandCase{"Skyvale.scr /p", SaverMode::preview, DialogOwner::none, 0},
        CommandCase{"Skyvale.scr /a 123", SaverMode::changePassword, DialogOwner::none, 123},
        CommandCase{"Skyvale.scr /x", SaverMode::configure, DialogOwner::none, 0},
        // Handles are exact up to the largest 64-bit value; a longer one names no window.
        CommandCase{"Skyvale.scr /p 18446744073709551615", SaverMode::preview, DialogOwner::none,
                    18446744073709551615ull},
        CommandCase{"Skyvale.scr /p 18446744073709551614", SaverMode::preview, DialogOwner::none,
                    18446744073709551614ull},
        CommandCase{"Skyvale.scr /p 18446744073709551616", SaverMode::preview, DialogOwner::none, 0},
        CommandCase{"Skyvale.scr /p 184467440737095516150", SaverMode::preview, DialogOwner::none, 0},
        CommandCase{"Skyvale.scr /c:99999999999999999999999", SaverMode::configure, DialogOwner::foreground,
                    0}));

TEST(SlashScan, OnlyASlashIntroducesTheFullScreenSwitch)
{
    EXPECT_TRUE(commandLineHasSlashS("Skyvale.scr /s"));
    EXPECT_TRUE(commandLineHasSlashS("Skyvale.scr /S"));
    // The parser above takes this same line as full screen; the scan does not.
    EXPECT_FALSE(commandLineHasSlashS("Skyvale.scr -s"));
    EXPECT_FALSE(commandLineHasSlashS("Skyvale.scr /p 1234"));
    // The scan runs from the start of the line, over the program path too, and
    // goes on after a slash that is followed by another letter.
    EXPECT_TRUE(commandLineHasSlashS("C:/saver/Skyvale.scr /p 1"));
    EXPECT_TRUE(commandLineHasSlashS("Skyvale.scr /x /s"));
    // A slash at the very end has no letter after it, and an empty line has nothing to scan, so
    // both must end without a match.
    EXPECT_FALSE(commandLineHasSlashS("Skyvale.scr /"));
    EXPECT_FALSE(commandLineHasSlashS(""));
}

} // namespace
