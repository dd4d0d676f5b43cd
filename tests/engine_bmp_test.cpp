/*
 * Checks the BMP writer by collecting what it hands to its sink and comparing those bytes with the
 * DibImage they came from. The tests create an image, fill its pixels, then read the collected
 * file back or let the sink refuse. The row checks rest on the file holding the image's rows in
 * reverse order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bmp_file.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    // Only the top byte needs the cast: as an int, a value of 128 or more shifted by 24 would
    // reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// The whole file, collected in memory.
std::vector<uint8_t> bmpBytes(const DibImage& image)
{
    std::vector<uint8_t> bytes;
    const bool complete = writeBmp(image, [&](const uint8_t* data, size_t n) {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    });
    EXPECT_TRUE(complete);
    return bytes;
}

void paintRows(DibImage& image)
{
    // 0xEE marks the padding, which putPixel leaves alone; the size includes the one byte kept
    // past the last row.
    std::memset(image.pixels(), 0xEE, size_t(image.stride) * image.height + 1);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.putPixel(x, y, uint32_t((y << 16) | (x << 8) | 0x5A));
}

} // namespace

TEST(BmpFile, HeadersAndBottomUpRows)
{
    DibImage image;
    ASSERT_EQ(image.create(5, 3), ImageError::none);
    paintRows(image);
    const auto b = bmpBytes(image);
    // Five pixels take 15 bytes, padded to 16, so three rows and the headers make 102.
    ASSERT_EQ(b.size(), 54u + 3 * 16);
    EXPECT_EQ(bmpFileSize(image), b.size());
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 54u + 3 * 16);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 5u);
    EXPECT_EQ(le32(b, 22), 3u); // positive: bottom-up
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 24);
    for (size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(le32(b, at), 0u) << at;
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
        const int y = 2 - fileRow;
        const uint8_t* row = image.pixels() + y * image.stride;
        EXPECT_TRUE(std::equal(row, row + 16, b.begin() + 54 + fileRow * 16)) << "row " << y;
    }
    EXPECT_EQ(b[54 + 15], 0xEE); // the row's end byte comes from memory
    EXPECT_EQ(image.header.biHeight, -3); // the image keeps its own header
}

TEST(BmpFile, FullScenePlacesTopLeftInLastRow)
{
    DibImage image;
    ASSERT_EQ(image.create(640, 480), ImageError::none);
    std::memset(image.pixels(), 0, size_t(image.stride) * 480 + 1);
    image.putPixel(0, 0, 0x010203);
    image.putPixel(0, 479, 0x040506);
    const auto b = bmpBytes(image);
    ASSERT_EQ(b.size(), 54u + 480 * 1920);
    EXPECT_EQ(le32(b, 2), 54u + 480 * 1920);
    // Image row 0 is file row 479, and blue is stored first, so 0x010203 begins with 0x03.
    EXPECT_EQ(b[54 + 479 * 1920], 0x03);
    EXPECT_EQ(b[54], 0x06);
}

// A sink that stops taking bytes ends the writing there, and the writer says so.
TEST(BmpFile, RefusingSinkStopsTheWrite)
{
    DibImage image;
    ASSERT_EQ(image.create(8, 8), ImageError::none);
    std::memset(image.pixels(), 0, size_t(image.stride) * 8 + 1);
    for (int refuseAt : {0, 1, 2, 5, 9}) {
        int calls = 0;
        // With refuseAt 2 the sink takes two calls and refuses the third, leaving calls at 3; a
        // writer that carried on would push it higher.
        const bool complete = writeBmp(image, [&](const uint8_t*, size_t) { return calls++ < refuseAt; });
        EXPECT_FALSE(complete) << refuseAt;
        EXPECT_EQ(calls, refuseAt + 1) << refuseAt;
    }
    // An image that was never created fails even with a sink that accepts everything.
    DibImage empty;
    EXPECT_FALSE(writeBmp(empty, [](const uint8_t*, size_t) { return true; }));
}
