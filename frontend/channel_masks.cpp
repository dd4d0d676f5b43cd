#include "frontend/channel_masks.h"

namespace skyvale {

ChannelMask channelMask(unsigned long mask)
{
    ChannelMask c;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.width;
    }
    return c;
}

namespace {

void fill(unsigned long (&table)[256], unsigned long mask)
{
    const ChannelMask c = channelMask(mask);
    for (unsigned v = 0; v < 256; ++v) {
        uint64_t value;
        if (c.width <= 8) {
            value = v >> (8 - c.width); // as every 8-bit and 16-bit screen has always been painted
        } else {
            // Rounded to nearest. An X pixel has 32 bits at most, so this cannot overflow.
            const uint64_t largest = (uint64_t(1) << (c.width < 32 ? c.width : 32)) - 1;
            value = (v * largest + 127) / 255;
        }
        table[v] = static_cast<unsigned long>(value << c.shift) & mask;
    }
}

} // namespace

TrueColourPacker::TrueColourPacker(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
{
    fill(red_, redMask);
    fill(green_, greenMask);
    fill(blue_, blueMask);
}

} // namespace skyvale
