#pragma once
// The 24-bit top-down picture every layer paints into, with its bitmap header and
// the pixel operations. Each operation has its own clipping and rounding rule; the
// layers rely on them exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace skyvale::engine {

// The platform's 40-byte bitmap info header, field for field.
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "bitmap header must be 40 bytes");

// Why an image could not be created.
enum class ImageError : int32_t {
    none = 0,
    negativeSize,
    outOfMemory,
    alreadyCreated, // release the pixels it has first
};

class DibImage {
public:
    BitmapInfoHeader header{};
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;

    DibImage() = default;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    // stride * height + 1 bytes (the one past the last row lets a 3-byte pixel be
    // loaded as a word); on an error the image is left as it was.
    [[nodiscard]] ImageError create(int32_t width, int32_t height);
    // Frees the pixels, if there are any; the size stays.
    void release() { storage.reset(); }

    // nullptr while there are no pixels.
    uint8_t* pixels() { return storage.get(); }
    const uint8_t* pixels() const { return storage.get(); }

    // 64-bit offsets: a row times the stride passes 2^31 in an image of more than 2 GiB.
    uint8_t* at(int32_t x, int32_t y) { return storage.get() + int64_t(y) * stride + 3 * int64_t(x); }
    const uint8_t* at(int32_t x, int32_t y) const { return storage.get() + int64_t(y) * stride + 3 * int64_t(x); }

    void putPixel(int32_t x, int32_t y, uint32_t rgb)
    {
        uint8_t* p = at(x, y);
        p[0] = uint8_t(rgb);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb >> 16);
    }

    uint32_t getPixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = at(x, y);
        return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }

    void fillSpan(int32_t x0, int32_t x1, int32_t y, uint32_t rgb);
    void blendSpanStretched(int32_t x, int32_t y, int32_t n, const uint8_t* coverage, int32_t srcLen,
                            uint32_t rgb);
    void blendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* mask, uint32_t rgb);

    void addPixelSaturated(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = at(x, y);
        p[2] = saturate(p[2] + r);
        p[1] = saturate(p[1] + g);
        p[0] = saturate(p[0] + b);
    }

    void mixPixel(int32_t x, int32_t y, int32_t weight, uint32_t rgb)
    {
        uint8_t* p = at(x, y);
        for (int c = 0; c < 3; ++c) {
            int32_t k = (rgb >> (8 * c)) & 0xFF;
            p[c] = uint8_t((p[c] * (256 - weight) + k * weight) >> 8);
        }
    }

    void addSpriteSaturated(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* sprite);

    void scalePixel(int32_t x, int32_t y, int32_t factor)
    {
        uint8_t* p = at(x, y);
        for (int c = 0; c < 3; ++c)
            p[c] = saturate((p[c] * factor + 128) >> 8);
    }

    int putPixelClipped(int32_t x, int32_t y, uint32_t rgb)
    {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return -1;
        putPixel(x, y, rgb);
        return 0;
    }

    int blendPixelClipped(int32_t x, int32_t y, uint32_t rgb, int32_t alpha)
    {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return -1;
        if (alpha == 0)
            return 0;
        mixPixel(x, y, alpha, rgb);
        return 0;
    }

private:
    std::unique_ptr<uint8_t[]> storage;

    static uint8_t saturate(int32_t v) { return uint8_t(v > 255 ? 255 : v); }
};

} // namespace skyvale::engine
