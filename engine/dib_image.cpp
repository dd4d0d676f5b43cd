/*
 * Allocates the picture's pixels and paints spans, masks and sprites into them, three bytes per
 * pixel with the low byte of rgb first. Painting needs a successful create before it, since the
 * clipping relies on the size set there. Fills, masks and sprites are cut to the picture, while
 * the stretched span writes wherever it is told. The blends also round differently, so one cannot
 * stand in for another.
 */
#include "engine/dib_image.h"

#include <algorithm>
#include <new>
#if defined(__SSE2__) && !defined(SKYVALE_NO_SIMD)
#include <emmintrin.h>
#endif

namespace skyvale::engine {

namespace {

// p[i] = min(255, p[i] + s[i]) for n bytes, many bytes at a time.
void addSaturatedBytes(uint8_t* p, const uint8_t* s, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__) && !defined(SKYVALE_NO_SIMD)
    if (n >= 16) {
        // The last 16 bytes are read before anything is stored, so they can be added as
        // one more vector overlapping the ones before it: the overlap is given the same
        // sums twice, and no word or byte loop runs for the rest.
        const __m128i lastA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
        const __m128i lastB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_adds_epu8(a, b));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), _mm_adds_epu8(lastA, lastB));
        return;
    }
#endif
    // Eight bytes in a word: add the low seven bits of each byte, put the top bits
    // back, and fill every byte whose sum carried out with 0xFF.
    const uint64_t high = 0x8080808080808080ull, low = 0x7F7F7F7F7F7F7F7Full;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, s + i, 8);
        if (b == 0)
            continue;
        // With the top bits masked off, no byte's sum can carry into its neighbour.
        const uint64_t partial = (a & low) + (b & low);
        const uint64_t sum = partial ^ ((a ^ b) & high);
        // A byte overflowed if both top bits were set, or if one was and the sum's is clear. For
        // 200 + 100 the sum byte is 44 with its top bit clear, so the carry is set and the next
        // line turns the byte into 255.
        const uint64_t carry = ((a & b) | ((a | b) & ~sum)) & high;
        const uint64_t result = sum | ((carry >> 7) * 0xFF);
        std::memcpy(p + i, &result, 8);
    }
    for (; i < n; ++i) {
        const int32_t v = p[i] + s[i];
        p[i] = uint8_t(v > 255 ? 255 : v);
    }
}

} // namespace

ImageError DibImage::create(int32_t newWidth, int32_t newHeight)
{
    if (storage)
        return ImageError::alreadyCreated;
    if (newWidth < 0 || newHeight < 0)
        return ImageError::negativeSize;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16.
    const int32_t newStride = (3 * newWidth + 3) & ~3;
    // The bytes are not initialised, so the picture must be cleared before layers add to it.
    storage.reset(new (std::nothrow) uint8_t[size_t(newStride) * size_t(newHeight) + 1]);
    if (!storage)
        return ImageError::outOfMemory;
    // The size is set only once the memory is there, so a failed create changes nothing.
    width = newWidth;
    height = newHeight;
    stride = newStride;
    std::memset(&header, 0, sizeof header);
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = -height; // negative: rows are stored top-down
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;
    return ImageError::none;
}

void DibImage::fillSpan(int32_t x0, int32_t x1, int32_t y, uint32_t rgb)
{
    if (y < 0 || y >= height)
        return;
    // Both ends are inclusive and may come in either order; the tests below need x0 on the left.
    if (x0 > x1)
        std::swap(x0, x1);
    if (x1 < 0 || x0 >= width)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    uint8_t* p = at(x0, y);
    for (int32_t x = x0; x <= x1; ++x, p += 3) {
        p[0] = uint8_t(rgb);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb >> 16);
    }
}

// Spreads srcLen coverage values over n pixels, stepping in 1/2048ths of an element. With srcLen 5
// and n 9 the step is 1024, so pixel 3 reads element 1 and pixel 8 the last, element 4. Nothing is
// clipped: the caller must keep the span inside the picture.
void DibImage::blendSpanStretched(int32_t x, int32_t y, int32_t n, const uint8_t* coverage, int32_t srcLen,
                                  uint32_t rgb)
{
    if (n <= 0)
        return;
    // A single pixel has no defined step; it takes coverage element 0.
    int32_t step = n > 1 ? ((srcLen - 1) * 2048) / (n - 1) : 0;
    const int32_t k[3] = {int32_t(rgb & 0xFF), int32_t((rgb >> 8) & 0xFF), int32_t((rgb >> 16) & 0xFF)};
    uint8_t* p = at(x, y);
    for (int32_t i = 0; i < n; ++i, p += 3) {
        int32_t a = coverage[(i * step) >> 11];
        if (a == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t((p[c] * (256 - a) + a * k[c] + 128) >> 8);
    }
}

// Unlike the stretched span, this blend rounds down: coverage 2 of colour 100 over 0 gives 0 here,
// but 1 there.
void DibImage::blendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* mask, uint32_t rgb)
{
    if (w < 1 || h < 1)
        return;
    if (x + w - 1 < 0 || x >= width)
        return;
    const int32_t firstX = std::max(x, 0);
    const int32_t lastX = std::min(x + w - 1, width - 1);
    // Columns cut off at the left are skipped in the mask too: at x = -3 reading starts at column
    // 3.
    const int32_t firstMaskColumn = std::max(0, -x);
    const int32_t k[3] = {int32_t(rgb & 0xFF), int32_t((rgb >> 8) & 0xFF), int32_t((rgb >> 16) & 0xFF)};
    for (int32_t j = 0; j < h; ++j) {
        const int32_t row = y + j;
        if (row < 0 || row >= height)
            continue;
        const uint8_t* m = mask + size_t(j) * w + firstMaskColumn;
        uint8_t* p = at(firstX, row);
        for (int32_t col = firstX; col <= lastX; ++col, ++m, p += 3) {
            int32_t a = *m;
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] * (256 - a) + a * k[c]) >> 8);
        }
    }
}

// The sprite's rows are packed at 3 * w bytes without padding, in the picture's own channel order,
// so whole clipped rows can be added as plain bytes.
void DibImage::addSpriteSaturated(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* sprite)
{
    if (w < 1 || h < 1)
        return;
    if (x + w - 1 < 0 || x >= width)
        return;
    const int32_t firstX = std::max(x, 0);
    const int32_t lastX = std::min(x + w - 1, width - 1);
    const int32_t firstColumn = std::max(0, -x);
    const size_t bytes = size_t(lastX - firstX + 1) * 3;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t row = y + j;
        if (row < 0 || row >= height)
            continue;
        const uint8_t* s = sprite + size_t(3) * w * j + size_t(3) * firstColumn;
        addSaturatedBytes(at(firstX, row), s, bytes);
    }
}

} // namespace skyvale::engine
