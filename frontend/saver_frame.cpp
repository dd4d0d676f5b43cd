/*
 * Turns a painted picture into the 32-bit pixels of one window, and works out what size to paint
 * it at. A visual's masks first become shifts, which composeFrame then needs for each pixel it
 * writes. composeFrame clears the frame, lays the grey margin in the classic layout, and has
 * placePicture scale and copy the picture into its rectangle. Nothing is kept between calls:
 * results go to the return value and the caller's output arguments.
 */
#include "frontend/saver_frame.h"

#include <algorithm>
#include <new>

#include "frontend/contact_sheet.h"
#include "frontend/scene_layout.h"

namespace skyvale {

namespace {

bool channelShift(unsigned long mask, int32_t& shift)
{
    // A zero mask has no set bit to stop the loop below.
    if (mask == 0)
        return false;
    int32_t s = 0;
    while (!((mask >> s) & 1))
        ++s;
    // Exactly 0xFF must be left, so 0xFF0000 gives 16, while a 10-bit channel or a mask with a gap
    // is refused. unsigned long can have 64 bits, so the limit of 24 keeps the channel inside a
    // 32-bit pixel.
    if ((mask >> s) != 0xFF || s > 24)
        return false;
    shift = s;
    return true;
}

uint32_t displayPixel(const uint8_t* bgr, const PixelFormat& format)
{
    // The picture's bytes run blue, green, red: 0x10, 0x20, 0x30 with shifts 16, 8, 0 give
    // 0x302010.
    return (uint32_t(bgr[2]) << format.redShift) | (uint32_t(bgr[1]) << format.greenShift) |
           (uint32_t(bgr[0]) << format.blueShift);
}

// Copies `picture` to the frame with its top-left corner at (left, top), scaling it by area
// to w x h first when the sizes differ.
bool placePicture(const DibImage& picture, int32_t left, int32_t top, int32_t w, int32_t h, const PixelFormat& format,
                  Frame& frame)
{
    const DibImage* source = &picture;
    DibImage scaled;
    if (w != picture.width || h != picture.height) {
        if (scaled.create(w, h) != ImageError::none)
            return false;
        reduceByArea(picture, scaled, 0, 0, w, h);
        source = &scaled;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = source->at(0, y);
        // Nothing is clipped here, so the rectangle has to lie inside the frame.
        uint32_t* out = frame.pixels.data() + size_t(top + y) * size_t(frame.width) + size_t(left);
        for (int32_t x = 0; x < w; ++x, in += 3)
            out[x] = displayPixel(in, format);
    }
    return true;
}

} // namespace

PaintSize paintSizeFor(int32_t windowWidth, int32_t windowHeight, bool classic)
{
    if (classic)
        return {catalogueWidth, catalogueHeight};
    return {std::clamp(windowWidth, smallestWidth, largestWidth),
            std::clamp(windowHeight, smallestHeight, largestHeight)};
}

PaintSize largestPaintingIn(int32_t width, int32_t height)
{
    if (width <= largestWidth && height <= largestHeight)
        return {width, height};
    // The smaller ratio makes both dimensions fit: 15360 x 4320 gives 0.5 and so 7680 x 2160. A
    // long strip such as 76800 x 1000 would come to 7680 x 100, and the clamp raises its height to
    // 240 at the cost of the proportions.
    const double scale = std::min(double(largestWidth) / width, double(largestHeight) / height);
    return {std::clamp(int32_t(width * scale + 0.5), smallestWidth, largestWidth),
            std::clamp(int32_t(height * scale + 0.5), smallestHeight, largestHeight)};
}

bool pixelFormatFromMasks(unsigned long red, unsigned long green, unsigned long blue, PixelFormat& format)
{
    PixelFormat f;
    // Channels that share a bit are refused too; the caller's format changes only when all the
    // checks pass.
    if (!channelShift(red, f.redShift) || !channelShift(green, f.greenShift) || !channelShift(blue, f.blueShift) ||
        (red & green) || (red & blue) || (green & blue))
        return false;
    format = f;
    return true;
}

bool composeFrame(const DibImage& picture, const uint8_t* tile, bool classic, int32_t width, int32_t height,
                  const PixelFormat& format, Frame& frame)
{
    if (width <= 0 || height <= 0 || !picture.pixels())
        return false;
    frame.width = width;
    frame.height = height;
    try {
        frame.pixels.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        frame.pixels.clear();
        return false;
    }
    if (!classic)
        return placePicture(picture, 0, 0, width, height, format, frame);

    const PixelRect rect = sceneRectFor(width, height);
    if (tile && clientNeedsMargin(width, height)) {
        for (const TileOrigin& origin : borderTileOrigins(width, height)) {
            // The last tile of a row or column can reach past the window, so it is cut at the
            // edge.
            const int32_t right = std::min(origin.x + borderTileSize, width);
            const int32_t bottom = std::min(origin.y + borderTileSize, height);
            for (int32_t y = origin.y; y < bottom; ++y) {
                const uint8_t* grey = tile + size_t(y - origin.y) * borderTileSize;
                uint32_t* out = frame.pixels.data() + size_t(y) * size_t(width);
                // Rows level with the picture get grey only to its left and right; rows above and
                // below get it across the whole width.
                const bool besideOnly = y >= rect.top && y < rect.bottom;
                for (int32_t x = origin.x; x < right; ++x) {
                    // The tiles fill the margin only: the picture covers the rest.
                    if (besideOnly && x >= rect.left && x < rect.right)
                        continue;
                    const uint8_t g = grey[x - origin.x];
                    const uint8_t bgr[3] = {g, g, g};
                    out[x] = displayPixel(bgr, format);
                }
            }
        }
    }
    return placePicture(picture, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, format, frame);
}

} // namespace skyvale
