#include "frontend/contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace skyvale {

namespace {

// The rows one target row covers, along an axis of `sourceLength` pixels reduced (or enlarged) to
// `targetLength`. Measured in units of 1/targetLength of a source pixel, target pixel i covers
// [i * sourceLength, (i + 1) * sourceLength) and source pixel k covers [k * targetLength,
// (k + 1) * targetLength), so every coverage is a whole number and the weights of one target pixel add up
// to sourceLength. The source pixels strictly between the first and the last are covered whole.
struct Span {
    int32_t first = 0, last = 0;              // the source pixels it touches
    uint64_t firstWeight = 0, lastWeight = 0; // lastWeight is 0 when first == last
    uint64_t wholeWeight = 0;                 // targetLength

    Span(int64_t i, int64_t sourceLength, int64_t targetLength)
    {
        const int64_t begin = i * sourceLength, end = begin + sourceLength;
        first = int32_t(begin / targetLength);
        last = int32_t((end - 1) / targetLength);
        firstWeight = uint64_t(std::min((first + 1) * targetLength, end) - begin);
        lastWeight = last > first ? uint64_t(end - last * targetLength) : 0;
        wholeWeight = uint64_t(targetLength);
    }
};

// The source columns are summed down a target row's rows this many at a time, on the stack, so that no call
// allocates and the sums run along whole rows of bytes.
constexpr int32_t chunkPixels = 512;

// sums[3 * k + c] = channel c of source column k0 + k weighted down the rows of `down`, for k < n. The rows
// are added at the whole weight and the edge rows' uncovered parts taken off after: one multiply for each
// sum in place of one for each row. The products may wrap; the result fits in Sum, so it comes out exact.
template <typename Sum>
void sumDown(Sum* sums, const DibImage& source, int32_t k0, int32_t n, const Span& down)
{
    const size_t bytes = size_t(3) * size_t(n);
    const uint8_t* first = source.at(k0, down.first);
    if (down.first == down.last) {
        const Sum weight = Sum(down.firstWeight);
        for (size_t b = 0; b < bytes; ++b)
            sums[b] = weight * first[b];
        return;
    }
    for (size_t b = 0; b < bytes; ++b)
        sums[b] = first[b];
    for (int32_t ky = down.first + 1; ky <= down.last; ++ky) {
        const uint8_t* row = source.at(k0, ky);
        for (size_t b = 0; b < bytes; ++b)
            sums[b] += row[b];
    }
    const Sum whole = Sum(down.wholeWeight);
    const Sum firstPart = whole - Sum(down.firstWeight), lastPart = whole - Sum(down.lastWeight);
    const uint8_t* last = source.at(k0, down.last);
    for (size_t b = 0; b < bytes; ++b)
        sums[b] = whole * sums[b] - firstPart * first[b] - lastPart * last[b];
}

// Rounded division by the source's area, which every target channel takes. For areas up to 2^24 it is a
// multiply and a shift: with m = ceil(2^56 / area), n * m / 2^56 exceeds n / area by less than
// n * area / 2^56 / area < 1 / area for all n <= 255.5 * area, so the whole part is the same (and
// n * m stays below 2^64). A division for each channel of each pixel would cost a fifth of the reduction.
struct AreaDivider {
    uint64_t area, multiplier;
    explicit AreaDivider(uint64_t a)
        : area(a), multiplier(a <= (uint64_t(1) << 24) ? ((uint64_t(1) << 56) + a - 1) / a : 0)
    {
    }
    uint8_t rounded(uint64_t sum) const
    {
        const uint64_t n = sum + area / 2;
        return uint8_t(multiplier ? (n * multiplier) >> 56 : n / area);
    }
};

// The offsets lo..hi-1 of a run of `length` starting at `start` that fall inside 0..limit-1; 64-bit, since
// a run far outside may start more than 2^31 away.
struct Visible {
    int64_t lo = 0, hi = 0;
    Visible(int32_t start, int32_t length, int32_t limit)
        : lo(std::max<int64_t>(0, -int64_t(start))), hi(std::min<int64_t>(length, int64_t(limit) - start))
    {
    }
    bool empty() const { return lo >= hi; }
};

// Fills columns x0..x1 of row y, clipped to the image; nothing when x0 > x1 (fillSpan would swap them).
void fillClipped(DibImage& image, int32_t x0, int32_t x1, int32_t y, uint32_t rgb)
{
    if (x0 <= x1)
        image.fillSpan(x0, x1, y, rgb);
}

// Writes the number's glyphs centred under thumbnail `index`, clipped to the thumbnail's columns.
void drawLabel(DibImage& sheet, const SheetGeometry& geometry, int32_t index, int32_t number)
{
    int32_t glyphs[11];
    int32_t n = 0;
    int64_t magnitude = number < 0 ? -int64_t(number) : int64_t(number);
    do {
        glyphs[n++] = int32_t(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        glyphs[n++] = sheetMinusGlyph;

    const int32_t scale = geometry.labelScale;
    const int32_t advance = (sheetGlyphWidth + 1) * scale;
    const int32_t labelWidth = n * advance - scale;
    const int32_t left = geometry.thumbX(index);
    const int32_t right = left + geometry.thumbWidth - 1;
    const int32_t top = geometry.labelY(index);
    int32_t x = left + (geometry.thumbWidth - labelWidth) / 2;
    for (int32_t g = n - 1; g >= 0; --g, x += advance) {
        for (int32_t row = 0; row < sheetGlyphHeight; ++row) {
            const uint8_t bits = sheetFont[glyphs[g]][row];
            for (int32_t column = 0; column < sheetGlyphWidth; ++column) {
                if (!(bits & (0x10 >> column)))
                    continue;
                const int32_t x0 = std::max(left, x + column * scale);
                const int32_t x1 = std::min(right, x + column * scale + scale - 1);
                for (int32_t dy = 0; dy < scale; ++dy)
                    fillClipped(sheet, x0, x1, top + row * scale + dy, sheetLabelColour);
            }
        }
    }
}

// The reduction of a source whose 255 * area fits in Sum: every weighted sum does.
template <typename Sum>
void reduceRows(const DibImage& source, DibImage& target, int32_t x, int32_t y, int32_t w, int32_t h,
                const Visible& columns, const Visible& rows)
{
    const int64_t sourceWidth = source.width;
    const AreaDivider divider(uint64_t(source.width) * uint64_t(source.height));
    // The source columns under the visible target columns, first and one past the last.
    const int64_t kBegin = columns.lo * sourceWidth / w;
    const int64_t kEnd = (columns.hi * sourceWidth - 1) / w + 1;
    Sum sums[3 * chunkPixels];
    for (int64_t j = rows.lo; j < rows.hi; ++j) {
        const Span down(j, source.height, h);
        uint8_t* out = target.at(int32_t(x + columns.lo), int32_t(y + j));
        // Along the row in units (as in Span): each source column adds its share of length to the target
        // pixel it is in, which is written when its end is reached.
        Sum total[3] = {0, 0, 0};
        int64_t position = columns.lo * sourceWidth;
        int64_t targetEnd = position + sourceWidth;
        int64_t remaining = columns.hi - columns.lo;
        for (int64_t k0 = kBegin; k0 < kEnd; k0 += chunkPixels) {
            const int32_t n = int32_t(std::min<int64_t>(chunkPixels, kEnd - k0));
            sumDown(sums, source, int32_t(k0), n, down);
            for (int32_t k = 0; k < n; ++k) {
                const int64_t sourceEnd = (k0 + k + 1) * int64_t(w);
                const Sum* v = sums + 3 * k;
                for (;;) {
                    const int64_t end = std::min(sourceEnd, targetEnd);
                    const Sum length = Sum(end - position);
                    for (int c = 0; c < 3; ++c)
                        total[c] += length * v[c];
                    position = end;
                    if (end < targetEnd)
                        break;
                    for (int c = 0; c < 3; ++c) {
                        out[c] = divider.rounded(total[c]);
                        total[c] = 0;
                    }
                    out += 3;
                    targetEnd += sourceWidth;
                    if (--remaining == 0 || end == sourceEnd)
                        break;
                }
            }
        }
    }
}

} // namespace

void reduceByArea(const DibImage& source, DibImage& target, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!source.pixels() || !target.pixels() || source.width < 1 || source.height < 1 || w < 1 || h < 1)
        return;
    const Visible columns(x, w, target.width), rows(y, h, target.height);
    if (columns.empty() || rows.empty())
        return;
    // 32-bit sums are faster; pictures up to 2^24 pixels have them.
    if (uint64_t(source.width) * uint64_t(source.height) <= (uint64_t(1) << 24))
        reduceRows<uint32_t>(source, target, x, y, w, h, columns, rows);
    else
        reduceRows<uint64_t>(source, target, x, y, w, h, columns, rows);
}

int32_t SheetGeometry::thumbX(int32_t index) const
{
    return columns < 1 ? 0 : margin + (index % columns) * (thumbWidth + gap);
}

int32_t SheetGeometry::thumbY(int32_t index) const
{
    return columns < 1 ? 0 : margin + (index / columns) * (thumbHeight + labelBand + gap);
}

SheetGeometry sheetGeometry(int32_t count, const SheetLayout& layout)
{
    if (count < 1 || layout.columns < 1 || layout.thumbWidth < 16 || layout.thumbWidth > 640 ||
        layout.thumbHeight < 12 || layout.thumbHeight > 480)
        return {};
    SheetGeometry g;
    g.count = count;
    g.columns = std::min(layout.columns, count);
    g.rows = int32_t((int64_t(count) + g.columns - 1) / g.columns);
    g.thumbWidth = layout.thumbWidth;
    g.thumbHeight = layout.thumbHeight;
    g.labelScale = 1 + layout.thumbHeight / 240;
    g.labelBand = SheetGeometry::labelBandUnits * g.labelScale;
    const int64_t margins = 2 * SheetGeometry::margin, gap = SheetGeometry::gap;
    const int64_t width = margins + int64_t(g.columns) * g.thumbWidth + int64_t(g.columns - 1) * gap;
    const int64_t height = margins + int64_t(g.rows) * (g.thumbHeight + g.labelBand) + int64_t(g.rows - 1) * gap;
    // Each side alone is bounded first, so that the product cannot overflow.
    const int64_t limit = SheetGeometry::largestSheetBytes;
    if (width > limit || height > limit || ((3 * width + 3) & ~int64_t(3)) * height > limit)
        return {};
    g.width = int32_t(width);
    g.height = int32_t(height);
    return g;
}

void clearSheet(DibImage& sheet)
{
    if (!sheet.pixels() || sheet.width < 1 || sheet.height < 1)
        return;
    // One row painted, its padding zeroed so the sheet's bytes are all defined, then copied down.
    std::memset(sheet.pixels(), 0, size_t(sheet.stride));
    sheet.fillSpan(0, sheet.width - 1, 0, sheetBackground);
    for (int32_t y = 1; y < sheet.height; ++y)
        std::memcpy(sheet.at(0, y), sheet.pixels(), size_t(sheet.stride));
}

void placeOnSheet(DibImage& sheet, const SheetGeometry& geometry, int32_t index, const DibImage& picture,
                  int32_t imageNumber)
{
    if (!sheet.pixels() || index < 0 || index >= geometry.count)
        return;
    const int32_t x = geometry.thumbX(index), y = geometry.thumbY(index);
    reduceByArea(picture, sheet, x, y, geometry.thumbWidth, geometry.thumbHeight);
    for (int32_t row = 0; row < geometry.labelBand; ++row)
        fillClipped(sheet, x, x + geometry.thumbWidth - 1, y + geometry.thumbHeight + row, sheetBackground);
    drawLabel(sheet, geometry, index, imageNumber);
}

} // namespace skyvale
