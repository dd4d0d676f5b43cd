#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wallpaper/plan.h"

using namespace skyvale;

namespace {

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
    std::memset(canvas.pixels(), 0, size_t(canvas.stride) * 6);
    fillTagged(picture, 7);
    // The canvas shows the desktop from (-2, -1); the picture stands at (5, 3) and
    // sticks out past the canvas's right and bottom edges.
    placePicture(canvas, {-2, -1, 10, 6}, picture, {5, 3, 4, 4});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint8_t* p = canvas.at(x, y);
            const bool inside = x >= 7 && y >= 4;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(p[2], inside ? 7 : 0);
            if (inside) {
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
    EXPECT_EQ(matchMonitors(desktop, planned), (std::vector<int>{1, 0, -1}));
    // The exact match wins over an earlier one that overlaps.
    EXPECT_EQ(matchMonitors({{1024, 0, 800, 600}}, {{0, 0, 1824, 768}, {1024, 0, 800, 600}}), (std::vector<int>{1}));
}

} // namespace
