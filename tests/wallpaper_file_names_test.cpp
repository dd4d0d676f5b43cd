#include <gtest/gtest.h>

#include <string>

#include "wallpaper/file_names.h"

using namespace skyvale;

TEST(WallpaperFiles, NamesCarryGenerationNumberAndSize)
{
    EXPECT_EQ(wallpaperFileName(3, 24181, 1920, 1080, "png"), "skyvale-3-24181-1920x1080.png");
    EXPECT_EQ(wallpaperFileName(12, std::nullopt, 3840, 1080, "bmp"), "skyvale-12-desktop-3840x1080.bmp");
    EXPECT_EQ(wallpaperGeneration("skyvale-3-24181-1920x1080.png"), 3u);
    EXPECT_EQ(wallpaperGeneration("skyvale-12-desktop-3840x1080.bmp"), 12u);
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
    EXPECT_EQ(nextWallpaperGeneration(names), 6u);
    EXPECT_EQ(nextWallpaperGeneration({"holiday.png"}), 1u);
    EXPECT_EQ(earlierWallpaperFiles(names, 5),
              (std::vector<std::string>{"skyvale-4-10-1024x768.png", "skyvale-4-11-800x600.png",
                                        "skyvale-2-desktop-1824x768.png"}));
}
