#include "frontend/contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace {

// One target pixel's share of an axis of `sourceLength` pixels reduced (or enlarged) to `targetLength`.
// Measured in units of 1/targetLength of a source pixel, target pixel i covers [i * sourceLength,
// (i + 1) * sourceLength) and source pixel k covers [k * targetLength, (k + 1) * targetLength), so every
// coverage is a whole number and the weights of one target pixel add up to sourceLength.
struct Span {
    int32_t first = 0, last = 0; // the source pixels it touches
    int64_t begin = 0, end = 0;  // in units
    int64_t unit = 0;            // targetLength: a source pixel's length in units

    Span(int64_t i, int64_t sourceLength, int64_t targetLength)
        : first(int32_t(i * sourceLength / targetLength)),
          last(int32_t(((i + 1) * sourceLength - 1) / targetLength)),
          begin(i * sourceLength),
          end((i + 1) * sourceLength),
          unit(targetLength)
    {
    }

    // How much of source pixel k lies in the span.
    uint64_t weight(int64_t k) const { return uint64_t(std::min((k + 1) * unit, end) - std::max(k * unit, begin)); }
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

} // namespace

void reduceByArea(const DibImage& source, DibImage& target, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!source.pixels || !target.pixels || source.width < 1 || source.height < 1 || w < 1 || h < 1)
        return;
    const Visible columns(x, w, target.width), rows(y, h, target.height);
    if (columns.empty() || rows.empty())
        return;
    const uint64_t area = uint64_t(source.width) * uint64_t(source.height);
    for (int64_t j = rows.lo; j < rows.hi; ++j) {
        const Span down(j, source.height, h);
        uint8_t* out = target.at(int32_t(x + columns.lo), int32_t(y + j));
        for (int64_t i = columns.lo; i < columns.hi; ++i, out += 3) {
            const Span across(i, source.width, w);
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t ky = down.first; ky <= down.last; ++ky) {
                uint64_t row[3] = {0, 0, 0};
                const uint8_t* p = source.at(across.first, ky);
                for (int32_t kx = across.first; kx <= across.last; ++kx, p += 3) {
                    const uint64_t wx = across.weight(kx);
                    row[0] += wx * p[0];
                    row[1] += wx * p[1];
                    row[2] += wx * p[2];
                }
                const uint64_t wy = down.weight(ky);
                for (int c = 0; c < 3; ++c)
                    sum[c] += wy * row[c];
            }
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((sum[c] + area / 2) / area);
        }
    }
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
    if (!sheet.pixels || sheet.width < 1 || sheet.height < 1)
        return;
    // One row painted, its padding zeroed so the sheet's bytes are all defined, then copied down.
    std::memset(sheet.pixels, 0, size_t(sheet.stride));
    sheet.fillSpan(0, sheet.width - 1, 0, sheetBackground);
    for (int32_t y = 1; y < sheet.height; ++y)
        std::memcpy(sheet.at(0, y), sheet.pixels, size_t(sheet.stride));
}

void placeOnSheet(DibImage& sheet, const SheetGeometry& geometry, int32_t index, const DibImage& picture,
                  int32_t imageNumber)
{
    if (!sheet.pixels || index < 0 || index >= geometry.count)
        return;
    const int32_t x = geometry.thumbX(index), y = geometry.thumbY(index);
    reduceByArea(picture, sheet, x, y, geometry.thumbWidth, geometry.thumbHeight);
    for (int32_t row = 0; row < geometry.labelBand; ++row)
        fillClipped(sheet, x, x + geometry.thumbWidth - 1, y + geometry.thumbHeight + row, sheetBackground);
    drawLabel(sheet, geometry, index, imageNumber);
}
