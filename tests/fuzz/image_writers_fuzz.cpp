// Fuzzes the BMP and PNG writers: the input's first bytes give an image's size (up to
// 64 x 64), the rest its pixels. Each file must say the image's size and hold its pixels
// exactly; the PNG file is read back with libpng.
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/png_file.h"
#include "skyvale/skyvale.h"

using namespace skyvale;

namespace {

// Takes the lowest byte first, as BMP headers store their numbers, so 40 01 00 00 in hex gives
// 0x140 = 320. There is no bounds check: at + 3 must lie inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The position libpng's read callback carries from call to call. It only borrows the vector, which
// must stay alive and unchanged until reading ends.
struct Reading {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t n)
{
    Reading& r = *static_cast<Reading*>(png_get_io_ptr(png));
    // The position advances only after this check, so it never passes the end. png_error does not
    // return; it jumps to the setjmp point in the test, and a truncated file traps there.
    if (r.at + n > r.bytes->size())
        png_error(png, "past the end");
    std::memcpy(out, r.bytes->data() + r.at, n);
    r.at += n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0 gives a side of 1, 63 gives 64 and 64 gives 1 again, so no side is ever zero.
    const int32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    DibImage image;
    if (image.create(width, height) != ImageError::none)
        return 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Short inputs repeat: with size 5, pixels 0 to 3 take bytes 2, 3, 4 and 2. With size
            // 2 the divisor is held at 1, k becomes 2 and every pixel is 0.
            const size_t k = 2 + size_t(y * width + x) % std::max<size_t>(size - 2, 1);
            const uint32_t v = k < size ? uint32_t(data[k]) * 0x010203u + uint32_t(x * 7 + y) : 0;
            image.putPixel(x, y, v & 0xffffff);
        }
    std::vector<uint8_t> bmp, png;
    auto into = [](std::vector<uint8_t>& out) {
        return [&out](const uint8_t* d, size_t n) {
            out.insert(out.end(), d, d + n);
            return true;
        };
    };
    // The length is compared before the header fields, so le32 never reads beyond a short file.
    // The 54 bytes are the 14-byte file header and the 40-byte info header.
    if (!writeBmp(image, into(bmp)) || bmp.size() != 54 + size_t(image.stride) * size_t(height) ||
        le32(bmp, 18) != uint32_t(width) || le32(bmp, 22) != uint32_t(height) || le32(bmp, 2) != bmp.size())
        __builtin_trap();
    // Bottom-up rows of blue, green, red.
    for (int32_t y = 0; y < height; ++y)
        if (std::memcmp(bmp.data() + 54 + size_t(height - 1 - y) * size_t(image.stride), image.at(0, y),
                        size_t(width) * 3) != 0)
            __builtin_trap();

    // Text chunks hold Latin-1 text without NUL bytes: letters from the input.
    std::string title;
    for (size_t i = 0; i < std::min<size_t>(size, 40); ++i)
        title += char('a' + data[i] % 26);
    const std::vector<PngText> text = {{"Title", title}};
    if (!writePng(image, text, into(png)))
        __builtin_trap();
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    Reading reading{&png, 0};
    std::vector<uint8_t> rows(size_t(width) * 3 * size_t(height));
    // This must come before the first read, since libpng reports errors by jumping back here with
    // a nonzero value.
    if (setjmp(png_jmpbuf(reader)))
        __builtin_trap(); // our own file is not a PNG file
    png_set_read_fn(reader, &reading, readPngBytes);
    png_read_info(reader, info);
    if (png_get_image_width(reader, info) != png_uint_32(width) ||
        png_get_image_height(reader, info) != png_uint_32(height) || png_get_bit_depth(reader, info) != 8 ||
        png_get_color_type(reader, info) != PNG_COLOR_TYPE_RGB)
        __builtin_trap();
    std::vector<png_bytep> pointers;
    for (int32_t y = 0; y < height; ++y)
        pointers.push_back(rows.data() + size_t(y) * size_t(width) * 3);
    png_read_image(reader, pointers.data());
    // Reads on through the end chunk, so damage after the pixel data is caught too.
    png_read_end(reader, nullptr);
    png_destroy_read_struct(&reader, &info, nullptr);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t rgb = image.getPixel(x, y);
            const uint8_t* p = pointers[size_t(y)] + 3 * x;
            if (p[0] != uint8_t(rgb >> 16) || p[1] != uint8_t(rgb >> 8) || p[2] != uint8_t(rgb))
                __builtin_trap();
        }
    return 0;
}
