/*
 * Fills flat, row-by-row byte maps with random values, smooths them, stretches their range and
 * doubles their size. Smoothing and doubling treat the map as a torus, with the last row and
 * column next to the first, so a map that tiles still tiles afterwards. Smoothing and stretching
 * work in place, while doubling writes to a second buffer. The caller owns every map, and no state
 * is kept between calls.
 */
#include "engine/grey_map.h"

#include <cstring>
#include <memory>
#include <new>

namespace skyvale::engine {

// Takes one draw per byte in index order, so n also fixes how far the generator advances.
void fillRandomBytes(RandomGenerator& generator, uint8_t* buffer, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = uint8_t(generator.next() & 0xFF);
}

bool smoothWrap(uint8_t* map, int32_t width, int32_t height)
{
    // Each cell takes the rounded mean of the 2 x 2 block it is the top-left of;
    // row 0 and column 0 are kept aside so that the wrapped cells see old values.
    if (width < 1 || height < 1)
        return true;
    // Scratch for one row and one column: on the stack for the maps the layers use.
    constexpr int32_t onStack = 1024;
    uint8_t stackRow[onStack], stackColumn[onStack];
    std::unique_ptr<uint8_t[]> heapRow, heapColumn;
    uint8_t* row0 = stackRow;
    uint8_t* column0 = stackColumn;
    if (width > onStack || height > onStack) {
        heapRow.reset(new (std::nothrow) uint8_t[size_t(width)]);
        heapColumn.reset(new (std::nothrow) uint8_t[size_t(height)]);
        if (!heapRow || !heapColumn)
            return false; // no scratch: the map stays as it is
        row0 = heapRow.get();
        column0 = heapColumn.get();
    }
    std::memcpy(row0, map, size_t(width));
    for (int32_t r = 0; r < height; ++r)
        column0[r] = map[size_t(r) * width];
    auto cell = [&](int32_t r, int32_t c) -> uint8_t& { return map[size_t(r) * width + c]; };

    // Ascending order matters: the right and lower neighbours still hold old values when a cell is
    // overwritten.
    for (int32_t r = 0; r + 1 < height; ++r)
        for (int32_t c = 0; c + 1 < width; ++c)
            cell(r, c) = uint8_t((cell(r, c) + cell(r, c + 1) + cell(r + 1, c) + cell(r + 1, c + 1) + 2) >> 2);
    const int32_t lastC = width - 1, lastR = height - 1;
    for (int32_t r = 0; r + 1 < height; ++r)
        cell(r, lastC) = uint8_t((cell(r, lastC) + cell(r + 1, lastC) + column0[r] + column0[r + 1] + 2) >> 2);
    for (int32_t c = 0; c + 1 < width; ++c)
        cell(lastR, c) = uint8_t((cell(lastR, c) + cell(lastR, c + 1) + row0[c] + row0[c + 1] + 2) >> 2);
    // The corner's three neighbours are all overwritten by now, so their old values come from the
    // saved row and column.
    cell(lastR, lastC) = uint8_t((cell(lastR, lastC) + row0[lastC] + row0[0] + column0[lastR] + 2) >> 2);
    return true;
}

void normalizeRange(uint8_t* map, int32_t n, int32_t lo, int32_t hi)
{
    if (n <= 0)
        return;
    int32_t min = 255, max = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (map[i] < min)
            min = map[i];
        if (map[i] > max)
            max = map[i];
    }
    // A flat map has no range to stretch and would divide by zero below; it becomes 128 whatever
    // lo and hi are.
    if (min == max) {
        for (int32_t i = 0; i < n; ++i)
            map[i] = 128;
        return;
    }
    uint8_t table[256] = {};
    // With min 50, max 150, lo 0 and hi 255, value 100 gives 50 * 255 / 100 = 127. Keep lo and hi
    // within 0..255, or the cast wraps.
    for (int32_t i = 0; i <= max - min; ++i)
        table[min + i] = uint8_t(lo + (i * (hi - lo)) / (max - min));
    for (int32_t i = 0; i < n; ++i)
        map[i] = table[map[i]];
}

// dst needs 4 * width * height bytes and must not overlap src, which is read again for later
// cells.
void doubleWrap(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst)
{
    const size_t dstWidth = size_t(2) * width;
    for (int32_t r = 0; r < height; ++r) {
        const int32_t r1 = (r + 1) % height;
        for (int32_t c = 0; c < width; ++c) {
            const int32_t c1 = (c + 1) % width;
            const int32_t a = src[size_t(r) * width + c], b = src[size_t(r) * width + c1];
            const int32_t d = src[size_t(r1) * width + c], e = src[size_t(r1) * width + c1];
            uint8_t* o = dst + size_t(2 * r) * dstWidth + size_t(2 * c);
            o[0] = uint8_t(a);
            o[1] = uint8_t((a + b + 1) >> 1);
            o[dstWidth] = uint8_t((a + d + 1) >> 1);
            o[dstWidth + 1] = uint8_t((a + b + d + e + 2) >> 2);
        }
    }
}

} // namespace skyvale::engine
