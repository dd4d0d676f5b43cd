/*
 * Checks how picture file names are built and read back, and what is worked out from a list of
 * them: the next generation, the earlier files to remove and the image number that follows the
 * newest wallpaper. The functions under test take names alone, so the lists here are plain
 * literals. Wallpaper and lock names share a prefix, and the last test holds their two readers
 * apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "wallpaper/file_names.h"

using namespace skyvale;

TEST(WallpaperFiles, NamesCarryGenerationNumberAndSize)
{
    EXPECT_EQ(wallpaperFileName(3, 24181, 1920, 1080, "png"), "skyvale-3-24181-1920x1080.png");
    // Without an image number the word desktop stands in its place, and the name still reads back
    // as its generation.
    EXPECT_EQ(wallpaperFileName(12, std::nullopt, 3840, 1080, "bmp"), "skyvale-12-desktop-3840x1080.bmp");
    EXPECT_EQ(wallpaperGeneration("skyvale-3-24181-1920x1080.png"), 3u);
    EXPECT_EQ(wallpaperGeneration("skyvale-12-desktop-3840x1080.bmp"), 12u);
    // The last argument adds a part after the size; the reader must accept it and still give
    // generation 4.
    EXPECT_EQ(wallpaperFileName(4, 7, 1824, 768, "png", 2), "skyvale-4-7-1824x768-2.png");
    EXPECT_EQ(wallpaperGeneration("skyvale-4-7-1824x768-2.png"), 4u);
    // Anything else is not ours: other extensions, leading zeros, extra text, a temporary's name.
    for (const char* other : {"skyvale-3-24181-1920x1080.jpg", "skyvale-03-1-640x480.png", "skyvale-3-1-640x480.png~",
                              "Skyvale-3-1-640x480.png", "skyvale-3-1-640x480", "skyvale--1-640x480.png",
                              "skyvale-3-1-640x480.png.tmp", "skyvale-3-1-640.png", "skyvale-1234567890-1-640x480.png",
                              "holiday.png", "skyvale-3-other-640x480.png", "skyvale-3-1-640x480-.png", "skyvale-3-1-640x480-0x.png"})
        EXPECT_FALSE(wallpaperGeneration(other)) << other;
}

TEST(WallpaperFiles, OnlyEarlierGenerationsOfOurOwnAreRemoved)
{
    const std::vector<std::string> names = {"skyvale-4-10-1024x768.png", "skyvale-4-11-800x600.png",
                                            "skyvale-5-12-1024x768.png", "skyvale-2-desktop-1824x768.png",
                                            "holiday.png", "skyvale-notes.txt"};
    // One past the highest generation, 5, although a lower one is listed after it. With no
    // wallpaper name in the list the count starts at 1.
    EXPECT_EQ(nextWallpaperGeneration(names), 6u);
    EXPECT_EQ(nextWallpaperGeneration({"holiday.png"}), 1u);
    // Strictly below 5 and in the order listed: both files of generation 4, then the one of 2 that
    // has no number.
    EXPECT_EQ(earlierWallpaperFiles(names, 5),
              (std::vector<std::string>{"skyvale-4-10-1024x768.png", "skyvale-4-11-800x600.png",
                                        "skyvale-2-desktop-1824x768.png"}));
}

TEST(WallpaperFiles, TheLockTakesThePicturesAfterTheNewestWallpaper)
{
    struct Case {
        std::vector<std::string> names;
        // Empty when the newest wallpaper gives no number to go on from.
        std::optional<int32_t> next;
    };
    // In the wrapping case 32767 and 0 are neighbours, so the run ends at 0 and 1 follows; adding
    // one to the highest number would give 0 again.
    const Case cases[] = {
        // Two monitors showing 10 and 11; an older generation and other files do not count.
        {{"skyvale-4-10-1024x768.png", "skyvale-4-11-800x600.png", "skyvale-3-500-1024x768.png", "holiday.png"}, 12},
        // Past the largest number the count wraps, whichever file is listed first.
        {{"skyvale-9-0-800x600.png", "skyvale-9-32767-1024x768.png"}, 1},
        // A spanning picture's shares on sway: one picture.
        {{"skyvale-2-7-1824x768-1.png", "skyvale-2-7-1824x768-2.png"}, 8},
        // The newest wallpaper is one file of the desktop, its numbers unknown: an older one does not stand in.
        {{"skyvale-5-desktop-1824x768.png", "skyvale-4-10-1024x768.png"}, std::nullopt},
        {{"skyvale-5-desktop-1824x768.png"}, std::nullopt},
        {{"holiday.png", "skyvale-lock-77-5-640x480.png"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberAfterWallpaper(c.names), c.next) << c.names.front();
}

TEST(WallpaperFiles, LockFilesAreTheirOwnAndNeverTheWallpapers)
{
    EXPECT_EQ(lockFileName(4321, 7, 1024, 768, "png"), "skyvale-lock-4321-7-1024x768.png");
    EXPECT_EQ(lockFileProcess("skyvale-lock-4321-7-1024x768.png"), 4321u);
    EXPECT_FALSE(wallpaperGeneration("skyvale-lock-4321-7-1024x768.png"));
    EXPECT_FALSE(lockFileProcess("skyvale-4-7-1024x768.png"));
    // A lock name has no desktop form and no part after the size, though a wallpaper name may have
    // either, and its process number may be neither empty nor zero-padded.
    for (const char* other : {"skyvale-lock-4321-7-1024x768.png.tmp", "skyvale-lock-4321-desktop-1024x768.png",
                              "skyvale-lock-4321-7-1024x768-1.png", "skyvale-lock--7-1024x768.png",
                              "skyvale-lock-04321-7-1024x768.png"})
        EXPECT_FALSE(lockFileProcess(other)) << other;
}
