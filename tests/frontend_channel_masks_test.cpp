#include <gtest/gtest.h>

#include "frontend/channel_masks.h"

using namespace skyvale;

namespace {

// Black, full and half intensity of each channel, and a colour, on the layouts X servers
// give: narrower, as wide as and wider than 8 bits, in either order.
TEST(TrueColourPacker, EveryChannelFilledToItsMasksWidth)
{
    struct Case {
        const char* layout;
        unsigned long red, green, blue;
        unsigned long white, halfRed, halfGreen, halfBlue, colour; // colour: (0x12, 0xAB, 0xFE)
    };
    const Case cases[] = {
        {"24-bit", 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0x800000, 0x8000, 0x80, 0x12ABFE},
        {"24-bit BGR", 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0x80, 0x8000, 0x800000, 0xFEAB12},
        {"16-bit 5-6-5", 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8000, 0x0400, 0x0010, (0x02u << 11) | (0x2Au << 5) | 0x1F},
        {"15-bit", 0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4000, 0x0200, 0x0010, (0x02u << 10) | (0x15u << 5) | 0x1F},
        // 10 bits: 255 is 1023, 128 is 514 (128 * 1023 / 255 rounded), 0x12 is 72, 0xAB 686, 0xFE 1019.
        {"30-bit", 0x3FF00000, 0xFFC00, 0x3FF, 0x3FFFFFFF, 514ul << 20, 514ul << 10, 514ul,
         (72ul << 20) | (686ul << 10) | 1019ul},
        {"30-bit BGR", 0x3FF, 0xFFC00, 0x3FF00000, 0x3FFFFFFF, 514ul, 514ul << 10, 514ul << 20,
         (1019ul << 20) | (686ul << 10) | 72ul},
    };
    for (const Case& c : cases) {
        const TrueColourPacker packer(c.red, c.green, c.blue);
        EXPECT_EQ(packer.pixel(0, 0, 0), 0ul) << c.layout;
        EXPECT_EQ(packer.pixel(255, 255, 255), c.white) << c.layout;
        EXPECT_EQ(packer.pixel(128, 0, 0), c.halfRed) << c.layout;
        EXPECT_EQ(packer.pixel(0, 128, 0), c.halfGreen) << c.layout;
        EXPECT_EQ(packer.pixel(0, 0, 128), c.halfBlue) << c.layout;
        EXPECT_EQ(packer.pixel(0x12, 0xAB, 0xFE), c.colour) << c.layout;
    }
}

// A wide channel keeps every step of the 8-bit one apart and in order.
TEST(TrueColourPacker, AWideChannelRisesWithEveryValue)
{
    const TrueColourPacker packer(0xFFFF00000000ul, 0xFFFF0000ul, 0xFFFFul);
    for (unsigned v = 1; v < 256; ++v)
        EXPECT_GT(packer.pixel(0, 0, uint8_t(v)), packer.pixel(0, 0, uint8_t(v - 1))) << v;
    EXPECT_EQ(packer.pixel(0, 0, 255), 0xFFFFul);
    EXPECT_EQ(packer.pixel(255, 0, 0), 0xFFFF00000000ul);
}

} // namespace
