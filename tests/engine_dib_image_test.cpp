/*
 * Checks DibImage's drawing operations by reading pixels or raw bytes back after each one. The
 * creation tests build their own images; the rest share a fixture that gives each test a fresh
 * black 640 x 480 image. Expected values are worked out by hand for rounding, clipping and
 * saturation, and the last test compares sprite addition with a plain byte-by-byte model over many
 * widths and positions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/dib_image.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

struct Image : ::testing::Test {
    DibImage image;
    // A failed create is fatal here, so the test body does not run without pixels. The clear
    // covers the extra byte after the last row too.
    void SetUp() override { ASSERT_EQ(image.create(640, 480), ImageError::none); std::memset(image.pixels(), 0, size_t(image.stride) * 480 + 1); }
    void fill(uint32_t rgb)
    {
        for (int y = 0; y < image.height; ++y)
            image.fillSpan(0, image.width - 1, y, rgb);
    }
};

} // namespace

TEST(DibImageCreate, StridesAndHeader)
{
    // A stride is three bytes per pixel rounded up to a multiple of four: width 5 needs 15 bytes
    // and gets 16, width 2 needs 6 and gets 8.
    const struct { int w, h, stride; } cases[] = {{640, 480, 1920}, {1, 1, 4}, {2, 1, 8}, {5, 3, 16}};
    for (auto c : cases) {
        DibImage image;
        ASSERT_EQ(image.create(c.w, c.h), ImageError::none);
        EXPECT_EQ(image.stride, c.stride);
        EXPECT_EQ(image.header.biSize, 40u);
        EXPECT_EQ(image.header.biWidth, c.w);
        // A negative height marks rows stored from the top down.
        EXPECT_EQ(image.header.biHeight, -c.h);
        EXPECT_EQ(image.header.biPlanes, 1);
        EXPECT_EQ(image.header.biBitCount, 24);
        EXPECT_EQ(image.header.biCompression, 0u);
        EXPECT_EQ(image.header.biSizeImage, 0u);
    }
}

TEST(DibImageCreate, ErrorsLeaveTheImageAsItWas)
{
    DibImage image;
    image.release(); // nothing to free
    EXPECT_EQ(image.create(-1, 4), ImageError::negativeSize);
    EXPECT_EQ(image.create(4, -1), ImageError::negativeSize);
    EXPECT_EQ(image.pixels(), nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.stride, 0);
    ASSERT_EQ(image.create(4, 4), ImageError::none);
    uint8_t* before = image.pixels();
    // A live image refuses a second create and keeps its buffer and size; release has to come
    // first, as the 8 x 2 create below shows.
    EXPECT_EQ(image.create(8, 8), ImageError::alreadyCreated);
    EXPECT_EQ(image.pixels(), before);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.stride, 12);
    image.release();
    EXPECT_EQ(image.pixels(), nullptr);
    ASSERT_EQ(image.create(8, 2), ImageError::none);
    EXPECT_EQ(image.stride, 24);
}

TEST_F(Image, PutAndGetPixelUseBlueGreenRedBytes)
{
    // The top byte 0xFF is dropped: only three bytes per pixel are stored, and getPixel returns it
    // as zero.
    image.putPixel(0, 0, 0xFF123456);
    EXPECT_EQ(image.pixels()[0], 0x56);
    EXPECT_EQ(image.pixels()[1], 0x34);
    EXPECT_EQ(image.pixels()[2], 0x12);
    EXPECT_EQ(image.getPixel(0, 0), 0x123456u);
    image.putPixel(639, 479, 0xABCDEF);
    EXPECT_EQ(image.getPixel(639, 479), 0xABCDEFu);
}

TEST_F(Image, FillSpanClips)
{
    // The ends may come in either order and both are included, so 10 and 5 fill columns 5 to 10.
    image.fillSpan(10, 5, 3, 0x010203);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(image.getPixel(x, 3), (x >= 5 && x <= 10) ? 0x010203u : 0u) << x;
    image.fillSpan(-20, 700, 4, 0x0A0B0C);
    EXPECT_EQ(image.getPixel(0, 4), 0x0A0B0Cu);
    EXPECT_EQ(image.getPixel(639, 4), 0x0A0B0Cu);
    EXPECT_EQ(image.pixels()[5 * image.stride], 0); // next row untouched
    // The copy takes in the extra last byte, so a stray write there by the three off-image spans
    // would show as well.
    std::vector<uint8_t> before(image.pixels(), image.pixels() + image.stride * 480 + 1);
    image.fillSpan(650, 700, 5, 0xFFFFFF);
    image.fillSpan(0, 10, -1, 0xFFFFFF);
    image.fillSpan(0, 10, 480, 0xFFFFFF);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.pixels()));
}

TEST_F(Image, BlendRoundings)
{
    // blendSpanStretched rounds, blendMask truncates.
    const uint8_t full[1] = {255}, half[1] = {128};
    // White over black at coverage 128 is 255 * 128 / 256 = 127.5, which becomes 128 when rounded
    // and 127 when truncated. At 255 the result is just above 254, so both give 254.
    const struct { const uint8_t* a; int span, mask; } cases[] = {{full, 254, 254}, {half, 128, 127}};
    for (auto c : cases) {
        image.putPixel(0, 0, 0);
        image.putPixel(0, 1, 0);
        image.blendSpanStretched(0, 0, 1, c.a, 1, 0xFFFFFF);
        image.blendMask(0, 1, 1, 1, c.a, 0xFFFFFF);
        EXPECT_EQ(image.getPixel(0, 0) & 0xFF, uint32_t(c.span));
        EXPECT_EQ(image.getPixel(0, 1) & 0xFF, uint32_t(c.mask));
    }
}

TEST_F(Image, BlendSpanStretchedMapsLastPixelToElement255Of257)
{
    std::vector<uint8_t> coverage(257, 0);
    coverage[256] = 255; // never read: the step is 820
    // Only element 256 is set, so a single lit pixel would mean the stretch had read it.
    image.blendSpanStretched(0, 0, 640, coverage.data(), 257, 0xFFFFFF);
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(image.getPixel(x, 0), 0u) << x;
    coverage[255] = 255;
    image.blendSpanStretched(0, 0, 640, coverage.data(), 257, 0xFFFFFF);
    // The last pixel now reads element 255 at full coverage, which gives 254 and not 255, as in
    // the rounding test.
    EXPECT_EQ(image.getPixel(639, 0), 0xFEFEFEu);
    EXPECT_EQ(image.getPixel(0, 0), 0u);
}

TEST_F(Image, BlendMaskClipsColumnsFromTheLeft)
{
    uint8_t mask[10];
    for (int i = 0; i < 10; ++i)
        mask[i] = uint8_t(i * 20 + 10);
    // Starting at column -3 drops the first three mask entries, so image column x uses mask[x +
    // 3]. Column 0 gets mask[3] = 70, and 255 * 70 >> 8 is 69.
    image.blendMask(-3, 0, 10, 1, mask, 0xFFFFFF);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(image.getPixel(x, 0) & 0xFF, uint32_t((255 * mask[x + 3]) >> 8)) << x;
    EXPECT_EQ(image.getPixel(7, 0), 0u);
    image.blendMask(0, 478, 1, 5, mask, 0xFFFFFF); // rows beyond the image are skipped
    // The mask is one column wide, so each row uses one entry: row 478 takes mask[0] and row 479
    // takes mask[1] = 30, giving 29.
    EXPECT_EQ(image.getPixel(0, 479) & 0xFF, uint32_t((255 * mask[1]) >> 8));
}

TEST_F(Image, SaturatingAdditions)
{
    image.putPixel(5, 5, 0x640000);
    // Red is 100 + 200 = 300, held at 255; green rises from 0 to 10.
    image.addPixelSaturated(5, 5, 200, 10, 0);
    EXPECT_EQ(image.getPixel(5, 5), 0xFF0A00u);
    image.addPixelSaturated(-1, 5, 200, 0, 0);
    image.addPixelSaturated(640, 5, 200, 0, 0);
    image.addPixelSaturated(5, 480, 200, 0, 0);

    // A 3 x 2 sprite half outside the left edge.
    const uint8_t sprite[18] = {1, 2, 3, 4, 5, 6, 200, 200, 200, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    image.putPixel(0, 10, 0x808080);
    // Sprite rows are packed, nine bytes each, in blue, green, red order. The first column falls
    // off the left edge, so column 0 receives 4, 5, 6 over 0x80, giving 0x868584; in the second
    // row it receives 10, 11, 12.
    image.addSpriteSaturated(-1, 10, 3, 2, sprite);
    EXPECT_EQ(image.getPixel(0, 10), 0x868584u);
    EXPECT_EQ(image.getPixel(1, 10), 0xC8C8C8u);
    EXPECT_EQ(image.getPixel(0, 11), 0x0C0B0Au);
    EXPECT_EQ(image.getPixel(1, 11), 0x0F0E0Du);
    image.putPixel(1, 10, 0x808080);
    image.addSpriteSaturated(-1, 10, 3, 1, sprite);
    EXPECT_EQ(image.getPixel(1, 10), 0xFFFFFFu);
}

TEST_F(Image, ScaleAndMix)
{
    image.putPixel(0, 0, 0xFA6400); // red 250, green 100, blue 0
    image.scalePixel(0, 0, 256);
    EXPECT_EQ(image.getPixel(0, 0), 0xFA6400u);
    image.scalePixel(0, 0, 265);
    // The factor is in 256ths: red 250 * 265 / 256 passes 255 and is capped, while green 100 * 265
    // / 256 = 103.5 and a little more rounds to 104, or 0x68.
    EXPECT_EQ(image.getPixel(0, 0), 0xFF6800u);
    image.putPixel(1, 0, 0x030303);
    image.scalePixel(1, 0, 128); // halves round up
    EXPECT_EQ(image.getPixel(1, 0), 0x020202u);

    image.putPixel(2, 0, 0x102030);
    // The weight runs from 0, which keeps the old colour, to 256, which replaces it completely.
    image.mixPixel(2, 0, 0, 0xFFFFFF);
    EXPECT_EQ(image.getPixel(2, 0), 0x102030u);
    image.mixPixel(2, 0, 256, 0xABCDEF);
    EXPECT_EQ(image.getPixel(2, 0), 0xABCDEFu);
}

TEST_F(Image, ClippedStoresReportOutside)
{
    image.putPixel(3, 3, 0x102030);
    EXPECT_EQ(image.blendPixelClipped(3, 3, 0xFFFFFF, 0), 0);
    EXPECT_EQ(image.getPixel(3, 3), 0x102030u);
    EXPECT_EQ(image.blendPixelClipped(3, 3, 0xFFFFFF, 128), 0);
    // Halfway to white drops the fraction: 0x10 is 16, and 16 + 239 * 128 / 256 = 135.5 becomes
    // 135, or 0x87.
    EXPECT_EQ(image.getPixel(3, 3), 0x878f97u);
    EXPECT_EQ(image.blendPixelClipped(640, 0, 0xFFFFFF, 128), -1);
    EXPECT_EQ(image.putPixelClipped(0, -1, 0xFFFFFF), -1);
    EXPECT_EQ(image.putPixelClipped(639, 479, 0x123456), 0);
    EXPECT_EQ(image.getPixel(639, 479), 0x123456u);
}

TEST_F(Image, SpriteAdditionMatchesBytewiseSaturationForEveryWidthAndEdge)
{
    // Widths across the word and vector boundaries, at both edges of the image.
    uint32_t seed = 12345;
    // The fixed seed makes every run draw the same bytes, so a failure can be repeated.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int w : {1, 2, 3, 5, 6, 11, 16, 17, 22, 33, 64}) {
        const int h = 3;
        std::vector<uint8_t> sprite(size_t(3 * w * h));
        for (auto& b : sprite)
            b = uint8_t(next() % 4 == 0 ? 0 : next());
        // The starts put the sprite across the left edge, inside at an odd byte offset, and near
        // the right edge. Integer division keeps the narrowest ones inside: width 1 starts at 0
        // and at 639, while width 64 starts at -32 and at 607.
        for (int x0 : {-w / 2, 7, 640 - w / 2 - 1}) {
            // Repainting for each position stops earlier additions from piling up until everything
            // is saturated.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 640; ++x)
                    image.putPixel(x, y, next() * 2654435761u);
            std::vector<uint8_t> expected(image.pixels(), image.pixels() + 3 * image.stride);
            for (int j = 0; j < h; ++j)
                for (int k = 0; k < w; ++k) {
                    const int x = x0 + k;
                    if (x < 0 || x >= 640)
                        continue;
                    for (int c = 0; c < 3; ++c) {
                        uint8_t& e = expected[size_t(j * image.stride + 3 * x + c)];
                        // The sum is an int, so it can pass 255 before min caps it; a byte sum
                        // would wrap.
                        e = uint8_t(std::min(255, e + sprite[size_t(3 * (j * w + k) + c)]));
                    }
                }
            image.addSpriteSaturated(x0, 0, w, h, sprite.data());
            // Comparing the three full rows also catches changes to pixels beside the sprite.
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), image.pixels())) << "w " << w << " x " << x0;
        }
    }
}
