#pragma once
// What a screen saver puts on a monitor, worked out without the display: the size the
// picture is painted at, and the window-sized frame of display pixels made from it.
#include <cstdint>
#include <vector>

#include "skyvale/skyvale.h"

namespace skyvale {

struct PaintSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PaintSize&) const = default;
};

// The window's own size where the engine paints it, else the nearest size it paints (each
// dimension held to its range) to be scaled to the window; classic: the catalogue size.
PaintSize paintSizeFor(int32_t windowWidth, int32_t windowHeight, bool classic);

// For a surface larger than the largest picture: the largest size in its proportions (each
// dimension then held to its range), which the display stretches over it, so that memory
// stays bounded whatever its size. A surface within the largest keeps its own size.
PaintSize largestPaintingIn(int32_t width, int32_t height);

// Where the 8-bit channels sit in a 32-bit display pixel.
struct PixelFormat {
    int32_t redShift = 16;
    int32_t greenShift = 8;
    int32_t blueShift = 0;
    bool operator==(const PixelFormat&) const = default;
};
// The format of a visual with these channel masks; false unless each is 8 contiguous bits.
bool pixelFormatFromMasks(unsigned long red, unsigned long green, unsigned long blue, PixelFormat& format);

// A window's worth of display pixels, top row first, rows packed.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageNumber = -1;
    std::vector<uint32_t> pixels;
};

// Lays `picture` out in a width x height frame. Plain: the picture scaled (by area) to the
// frame where the sizes differ. Classic: black, the border tile repeated from the corner in
// the margin around the picture (when `tile` is given), the picture centred or stretched per
// dimension. false when memory runs short.
bool composeFrame(const DibImage& picture, const uint8_t* tile, bool classic, int32_t width, int32_t height,
                  const PixelFormat& format, Frame& frame);

} // namespace skyvale
