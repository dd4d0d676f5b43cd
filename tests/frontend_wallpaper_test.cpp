/*
 * Covers the wallpaper code from monitors to files. A plan turns the monitor list into numbered
 * pictures with rectangles in desktop coordinates; those pictures are then clipped onto a canvas,
 * and the planned rectangles are matched to the ones the desktop itself reports. The remaining
 * tests read the session's variables, calendar dates and the file names whose generation number
 * decides which older files may go. Everything works on values made up here, so no real desktop or
 * folder is touched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "frontend/wallpaper_files.h"
#include "frontend/wallpaper_plan.h"

namespace {

// B starts at column 1024, where A ends, and is shorter than A. The box around both is therefore
// 1024 + 800 = 1824 wide and 768 high, with a corner under B that no monitor shows.
const std::vector<Monitor> twoHeads = {{"A", {0, 0, 1024, 768}}, {"B", {1024, 0, 800, 600}}};

TEST(WallpaperPlan, EachMonitorItsOwnNumberAtItsSize)
{
    std::string message;
    const auto plan = planWallpaper(twoHeads, 32767, false, message);
    ASSERT_TRUE(plan) << message;
    EXPECT_EQ(plan->desktop, (ScreenRect{0, 0, 1824, 768}));
    ASSERT_EQ(plan->pictures.size(), 2u);
    // The numbers after the largest start again at 0.
    EXPECT_EQ(plan->pictures[0].number, 32767);
    EXPECT_EQ(plan->pictures[1].number, 0);
    EXPECT_EQ(plan->pictures[1].rect, twoHeads[1].rect);
}

TEST(WallpaperPlan, SpanIsOnePictureOverTheBoundingBox)
{
    // A monitor left of and above the first: the box starts at negative coordinates.
    const std::vector<Monitor> monitors = {{"A", {0, 0, 1920, 1080}}, {"B", {-1280, -200, 1280, 1024}}};
    std::string message;
    const auto plan = planWallpaper(monitors, 5, true, message);
    ASSERT_TRUE(plan) << message;
    ASSERT_EQ(plan->pictures.size(), 1u);
    // The box runs from -1280 to 1920 across, which is 3200, and from -200 to 1080 down, which is
    // 1280. B ends at row 824, so A sets the bottom edge.
    EXPECT_EQ(plan->pictures[0].rect, (ScreenRect{-1280, -200, 3200, 1280}));
    EXPECT_EQ(plan->pictures[0].number, 5);
}

TEST(WallpaperPlan, SizesOutsideThePaintedOnesAreRefusedByName)
{
    std::string message;
    EXPECT_FALSE(planWallpaper({}, 1, false, message));
    EXPECT_EQ(message, "no monitor found");
    EXPECT_FALSE(planWallpaper({{"tiny", {0, 0, 300, 200}}}, 1, false, message));
    EXPECT_NE(message.find("monitor tiny is 300 x 200"), std::string::npos) << message;
    // Each monitor is small enough on its own, but side by side they are 3 * 3840 = 11520 wide.
    // Only the spanning plan fails, and its message must name the way out.
    const std::vector<Monitor> threeWide = {
        {"A", {0, 0, 3840, 2160}}, {"B", {3840, 0, 3840, 2160}}, {"C", {7680, 0, 3840, 2160}}};
    EXPECT_TRUE(planWallpaper(threeWide, 1, false, message));
    EXPECT_FALSE(planWallpaper(threeWide, 1, true, message));
    EXPECT_NE(message.find("11520 x 2160"), std::string::npos) << message;
    EXPECT_NE(message.find("leave out --span"), std::string::npos) << message;
}

// A picture whose pixel at (x, y) says where it is: blue x, green y, red tag.
void fillTagged(DibImage& image, uint8_t tag)
{
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            uint8_t* p = image.at(x, y);
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = tag;
        }
}

TEST(WallpaperPlan, PicturesArePlacedAndClippedInDesktopCoordinates)
{
    DibImage canvas, picture;
    ASSERT_EQ(canvas.create(10, 6), ImageError::none);
    ASSERT_EQ(picture.create(4, 4), ImageError::none);
    // Clearing the canvas gives untouched pixels a red byte of 0, which cannot be taken for the
    // picture's tag 7. The size goes by the stride, so row padding is cleared too.
    std::memset(canvas.pixels(), 0, size_t(canvas.stride) * 6);
    fillTagged(picture, 7);
    // The canvas shows the desktop from (-2, -1); the picture stands at (5, 3) and
    // sticks out past the canvas's right and bottom edges.
    placePicture(canvas, {-2, -1, 10, 6}, picture, {5, 3, 4, 4});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint8_t* p = canvas.at(x, y);
            // Subtracting the canvas's origin puts the picture's corner at column 5 - (-2) = 7 and
            // row 3 - (-1) = 4. Of its 4 x 4 pixels, the canvas of 10 x 6 has room for three
            // columns and two rows.
            const bool inside = x >= 7 && y >= 4;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(p[2], inside ? 7 : 0);
            if (inside) {
                // Clipping must cut the picture, not shift it: its pixel (0, 0) lands on canvas
                // pixel (7, 4).
                EXPECT_EQ(p[0], x - 7);
                EXPECT_EQ(p[1], y - 4);
            }
        }
    // A picture wholly outside leaves the canvas alone.
    placePicture(canvas, {-2, -1, 10, 6}, picture, {-20, 0, 4, 4});
    EXPECT_EQ(canvas.at(0, 0)[2], 0);
}

TEST(WallpaperPlan, DesktopMonitorsAreMatchedByPlaceThenOverlap)
{
    const std::vector<ScreenRect> planned = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};
    // The desktop lists them the other way round, one slightly off, and one we never planned.
    const std::vector<ScreenRect> desktop = {{1024, 0, 800, 600}, {0, 0, 1000, 768}, {5000, 0, 800, 600}};
    // The result has one entry per desktop monitor, in the desktop's order, holding an index into
    // the planned list. The second monitor is 24 pixels narrower than planned and is found by
    // overlap; the third overlaps nothing and gets -1.
    EXPECT_EQ(matchMonitors(desktop, planned), (std::vector<int>{1, 0, -1}));
    // The exact match wins over an earlier one that overlaps.
    EXPECT_EQ(matchMonitors({{1024, 0, 800, 600}}, {{0, 0, 1824, 768}, {1024, 0, 800, 600}}), (std::vector<int>{1}));
}

TEST(WallpaperSession, DesktopFromTheSessionsVariables)
{
    struct Case {
        std::map<std::string, std::string> env;
        const char* desktop;
    };
    // GNOME is found anywhere in the colon-separated list, and sway by its name or by SWAYSOCK.
    // X11 is the answer only when DISPLAY has text, no Wayland display is set and the desktop is
    // not KDE; an empty DISPLAY counts as none.
    const Case cases[] = {
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "gnome"},
        {{{"XDG_CURRENT_DESKTOP", "GNOME-Classic:GNOME"}}, "gnome"},
        {{{"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
        {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"DISPLAY", ":0"}}, nullptr},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, nullptr},
        {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":0"}}, "x11"},
        {{{"DISPLAY", ""}}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        // A static variable can be read by a lambda without a capture, and such a lambda also
        // converts to a plain function pointer. It must point at the current case before
        // sessionDesktop runs.
        static const std::map<std::string, std::string>* current;
        current = &c.env;
        const char* got = sessionDesktop([](const char* name) -> const char* {
            const auto it = current->find(name);
            return it == current->end() ? nullptr : it->second.c_str();
        });
        // EXPECT_STREQ compares text and accepts null on both sides, so a null result matches a
        // null expectation.
        EXPECT_STREQ(got, c.desktop) << (c.env.empty() ? "(nothing)" : c.env.begin()->second);
    }
}

TEST(WallpaperDate, CalendarDatesOnly)
{
    // Dates become days counted from 1970-01-01, which is day 0.
    EXPECT_EQ(parseDate("2026-12-25"), 20812);
    EXPECT_EQ(parseDate("2000-02-29"), 11016);
    // Days before 1970 are negative, so -1 is a valid date here and cannot stand for a failed
    // parse.
    EXPECT_EQ(parseDate("1969-12-31"), -1);
    for (const char* wrong : {"2026-02-29", "1900-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-4-01",
                              "2026-12-25 ", "+026-12-25", "20261225", ""})
        EXPECT_FALSE(parseDate(wrong)) << wrong;
}

TEST(WallpaperFiles, NamesCarryGenerationNumberAndSize)
{
    EXPECT_EQ(wallpaperFileName(3, 24181, 1920, 1080, "png"), "skyvale-3-24181-1920x1080.png");
    EXPECT_EQ(wallpaperFileName(12, std::nullopt, 3840, 1080, "bmp"), "skyvale-12-desktop-3840x1080.bmp");
    EXPECT_EQ(wallpaperGeneration("skyvale-3-24181-1920x1080.png"), 3u);
    EXPECT_EQ(wallpaperGeneration("skyvale-12-desktop-3840x1080.bmp"), 12u);
    // The optional last argument adds a suffix before the extension, which tells apart files equal
    // in generation, number and size. The generation must still be readable from such a name.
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
    // The next generation is one above the highest found, here 5 + 1. Names that are not ours
    // count for nothing, so a folder holding only those starts at 1.
    EXPECT_EQ(nextWallpaperGeneration(names), 6u);
    EXPECT_EQ(nextWallpaperGeneration({"holiday.png"}), 1u);
    // Generation 5 itself stays, and the result keeps the order of the input. Files that merely
    // begin with our prefix, such as skyvale-notes.txt, must not be listed.
    EXPECT_EQ(earlierWallpaperFiles(names, 5),
              (std::vector<std::string>{"skyvale-4-10-1024x768.png", "skyvale-4-11-800x600.png",
                                        "skyvale-2-desktop-1824x768.png"}));
}

} // namespace
