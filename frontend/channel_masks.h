#pragma once
// A true-colour pixel as an X visual's masks lay it out: each channel where its mask
// lies and as wide as its mask, narrower than 8 bits (a 16-bit screen), 8 bits, or wider
// (a 30-bit screen), so that full intensity is full intensity at every depth.
#include <cstdint>

namespace skyvale {

struct ChannelMask {
    int shift = 0; // the mask's lowest bit
    int width = 0; // its number of bits (a mask is one run of bits)
};

ChannelMask channelMask(unsigned long mask);

class TrueColourPacker {
public:
    TrueColourPacker(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

    // The pixel value of an 8-bit colour. Narrower channels keep the value's top bits;
    // wider ones scale it, so that 255 fills the channel.
    unsigned long pixel(uint8_t red, uint8_t green, uint8_t blue) const
    {
        return red_[red] | green_[green] | blue_[blue];
    }

private:
    unsigned long red_[256], green_[256], blue_[256]; // each value, placed
};

} // namespace skyvale
