/*
 * Tests the steps that turn a picture into window pixels: choosing the size to paint, turning
 * channel masks into bit positions, and composing the frame. The composing tests paint a picture
 * in two flat colours and probe single pixels on either side of each expected edge, so an error of
 * one column or row fails. Classic mode adds a grey border tile, whose expected value is computed
 * from the window coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "frontend/scene_layout.h"
#include "skyvale/skyvale.h"
#include "frontend/saver_frame.h"

using namespace skyvale;

namespace {

TEST(PaintSize, TheWindowsOwnOrTheNearestPaintedSize)
{
    struct Case {
        int32_t width, height;
        PaintSize plain;
    };
    // Each side is limited on its own, without keeping the proportions: 100x5000 becomes 320x4320,
    // the width raised and the height lowered.
    const Case cases[] = {
        {800, 600, {800, 600}},     {320, 240, {320, 240}},       {7680, 4320, {7680, 4320}},
        {200, 150, {320, 240}},     {319, 239, {320, 240}},       {100, 5000, {320, 4320}},
        {9000, 200, {7680, 240}},   {1080, 1920, {1080, 1920}},   {1, 1, {320, 240}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paintSizeFor(c.width, c.height, false), c.plain) << c.width << "x" << c.height;
        // With the last argument true the window's size plays no part.
        EXPECT_EQ(paintSizeFor(c.width, c.height, true), (PaintSize{640, 480})) << c.width << "x" << c.height;
    }
}

TEST(PixelFormat, EightBitChannelsAnywhereInTheWord)
{
    PixelFormat f;
    ASSERT_TRUE(pixelFormatFromMasks(0xFF0000, 0xFF00, 0xFF, f));
    // The fields are the shifts of red, green and blue: mask 0xFF0000 starts at bit 16.
    EXPECT_EQ(f, (PixelFormat{16, 8, 0}));
    ASSERT_TRUE(pixelFormatFromMasks(0xFF, 0xFF00, 0xFF0000, f));
    EXPECT_EQ(f, (PixelFormat{0, 8, 16}));
    ASSERT_TRUE(pixelFormatFromMasks(0xFF000000, 0xFF0000, 0xFF00, f));
    EXPECT_EQ(f, (PixelFormat{24, 16, 8}));
    // 16-bit and 30-bit layouts, overlapping and missing channels are not ours.
    EXPECT_FALSE(pixelFormatFromMasks(0xF800, 0x07E0, 0x001F, f));
    EXPECT_FALSE(pixelFormatFromMasks(0x3FF00000, 0xFFC00, 0x3FF, f));
    EXPECT_FALSE(pixelFormatFromMasks(0xFF0000, 0xFF0000, 0xFF, f));
    EXPECT_FALSE(pixelFormatFromMasks(0, 0xFF00, 0xFF, f));
}

// A catalogue-sized picture, its left half one colour and its right half another.
struct TwoColourPicture {
    DibImage image;
    static constexpr uint32_t left = 0x102030;
    static constexpr uint32_t right = 0xC08040;
    // A constructor cannot use ASSERT_EQ, which returns from its function, so a failed create() is
    // recorded and the filling still runs.
    explicit TwoColourPicture(int32_t width = catalogueWidth, int32_t height = catalogueHeight)
    {
        EXPECT_EQ(image.create(width, height), ImageError::none);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                image.putPixel(x, y, x < width / 2 ? left : right);
    }
};

// Rows lie end to end without padding. The coordinates are not checked, so callers must stay
// inside the frame.
uint32_t at(const Frame& frame, int32_t x, int32_t y) { return frame.pixels[size_t(y) * size_t(frame.width) + x]; }

TEST(ComposeFrame, PlainCopiesOrScalesThePicture)
{
    const TwoColourPicture picture(320, 240);
    Frame frame;
    ASSERT_TRUE(composeFrame(picture.image, nullptr, false, 320, 240, PixelFormat{}, frame));
    ASSERT_EQ(frame.pixels.size(), 320u * 240u);
    EXPECT_EQ(at(frame, 0, 0), TwoColourPicture::left);
    EXPECT_EQ(at(frame, 159, 239), TwoColourPicture::left);
    EXPECT_EQ(at(frame, 160, 0), TwoColourPicture::right);

    // A preview window: scaled down by area, so the middle column mixes both halves.
    ASSERT_TRUE(composeFrame(picture.image, nullptr, false, 3, 2, PixelFormat{}, frame));
    // The same Frame held 320x240 before, so each call must set its size anew.
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(at(frame, 0, 1), TwoColourPicture::left);
    EXPECT_EQ(at(frame, 2, 0), TwoColourPicture::right);
    // Per channel: (0x10 + 0xC0) / 2 = 0x68, (0x20 + 0x80) / 2 = 0x50, (0x30 + 0x40) / 2 = 0x38.
    EXPECT_EQ(at(frame, 1, 0), 0x685038u); // exactly half of each

    // Another channel order swaps red and blue in the display pixel.
    ASSERT_TRUE(composeFrame(picture.image, nullptr, false, 320, 240, PixelFormat{0, 8, 16}, frame));
    EXPECT_EQ(at(frame, 0, 0), 0x302010u);
}

TEST(ComposeFrame, ClassicCentresOnBorderTilesOrStretches)
{
    const TwoColourPicture picture;
    auto tile = std::make_unique<uint8_t[]>(size_t(borderTileSize) * borderTileSize);
    for (int32_t i = 0; i < borderTileSize * borderTileSize; ++i)
        tile[size_t(i)] = uint8_t(i % 251);
    // The tiling starts at the window's corner, not the picture's. Multiplying by 0x010101 copies
    // the byte into all three channels: 0x2A gives 0x2A2A2A.
    auto grey = [&](int32_t x, int32_t y) {
        const uint32_t g = tile[size_t(y % borderTileSize) * borderTileSize + size_t(x % borderTileSize)];
        return g * 0x010101u;
    };

    Frame frame;
    ASSERT_TRUE(composeFrame(picture.image, tile.get(), true, 1024, 768, PixelFormat{}, frame));
    const PixelRect rect = sceneRectFor(1024, 768);
    // A 640x480 scene centred here covers columns 192 to 831 and rows 144 to 623, so 191, 832, 143
    // and 624 are the border pixels touching its four edges.
    for (auto [x, y] : {std::pair{0, 0}, {1023, 767}, {191, 300}, {832, 300}, {500, 143}, {500, 624}, {70, 700}})
        EXPECT_EQ(at(frame, x, y), grey(x, y)) << x << "," << y;
    EXPECT_EQ(at(frame, rect.left, rect.top), TwoColourPicture::left);
    // The right and bottom of the rectangle are exclusive, hence the minus one.
    EXPECT_EQ(at(frame, rect.right - 1, rect.bottom - 1), TwoColourPicture::right);

    // Without a tile (memory was short) the margin stays black.
    ASSERT_TRUE(composeFrame(picture.image, nullptr, true, 1024, 768, PixelFormat{}, frame));
    EXPECT_EQ(at(frame, 10, 10), 0u);

    // Wider only: centred across, stretched over the full height, tiles at the sides.
    ASSERT_TRUE(composeFrame(picture.image, tile.get(), true, 800, 400, PixelFormat{}, frame));
    // The side margins are (800 - 640) / 2 = 80 wide, so the picture holds columns 80 to 719.
    EXPECT_EQ(at(frame, 79, 0), grey(79, 0));
    EXPECT_EQ(at(frame, 80, 0), TwoColourPicture::left);
    EXPECT_EQ(at(frame, 719, 399), TwoColourPicture::right);
    EXPECT_EQ(at(frame, 720, 399), grey(720, 399));

    // Smaller than the scene both ways: the whole window is the picture, shrunk.
    ASSERT_TRUE(composeFrame(picture.image, tile.get(), true, 320, 240, PixelFormat{}, frame));
    EXPECT_EQ(at(frame, 0, 0), TwoColourPicture::left);
    EXPECT_EQ(at(frame, 319, 239), TwoColourPicture::right);
}

TEST(ComposeFrame, RefusesAnEmptyWindowOrPicture)
{
    const TwoColourPicture picture(320, 240);
    // Never given a size through create(), so it has no pixels to compose from.
    DibImage empty;
    Frame frame;
    EXPECT_FALSE(composeFrame(picture.image, nullptr, false, 0, 240, PixelFormat{}, frame));
    EXPECT_FALSE(composeFrame(empty, nullptr, false, 320, 240, PixelFormat{}, frame));
}

} // namespace
