// BMP output: the file's bytes in order, from the image's own header and rows.
#include "engine/bmp_file.h"

namespace skyvale::engine {

namespace {

// Shifts put the low byte first whatever the machine's own byte order, as BMP requires.
void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

uint64_t bmpFileSize(const DibImage& image) { return uint64_t(image.height) * uint64_t(image.stride) + 54; }

bool writeBmp(const DibImage& image, const ByteSink& sink)
{
    if (!image.pixels())
        return false;
    // The remaining bytes start at zero, which leaves the reserved bytes 6 to 9 correct without a
    // write.
    uint8_t fileHeader[14] = {'B', 'M'};
    put32(fileHeader + 2, uint32_t(bmpFileSize(image)));
    // The pixels start right after the two headers, 14 + 40 bytes.
    put32(fileHeader + 10, 54);

    const BitmapInfoHeader& h = image.header;
    uint8_t info[40];
    put32(info + 0, h.biSize);
    put32(info + 4, uint32_t(h.biWidth));
    put32(info + 8, uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight)); // the file is bottom-up
    put16(info + 12, h.biPlanes);
    put16(info + 14, h.biBitCount);
    put32(info + 16, h.biCompression);
    put32(info + 20, h.biSizeImage);
    put32(info + 24, uint32_t(h.biXPelsPerMeter));
    put32(info + 28, uint32_t(h.biYPelsPerMeter));
    put32(info + 32, h.biClrUsed);
    put32(info + 36, h.biClrImportant);

    if (!sink(fileHeader, sizeof fileHeader) || !sink(info, sizeof info))
        return false;
    // Memory holds the top row first and the file the bottom row, so the rows go out in reverse.
    // Each goes out with its full stride, padding included, which is what bmpFileSize counts.
    for (int32_t y = image.height - 1; y >= 0; --y)
        if (!sink(image.pixels() + size_t(y) * image.stride, size_t(image.stride)))
            return false;
    return true;
}

} // namespace skyvale::engine
