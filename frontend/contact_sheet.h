#pragma once
// The contact sheet: a grid of thumbnails, each an area-averaged reduction of a picture with its image
// number written under it in a small digit font. Nothing here allocates or keeps state, and the cells of
// a sheet never overlap, so threads may place different cells on one sheet at the same time.
#include <cstdint>

#include "skyvale/skyvale.h"

namespace skyvale {

// Reduces the whole of `source` onto the w x h rectangle of `target` whose top-left corner is
// (x, y), each target pixel the area-weighted mean of the source area it covers (exact
// fractional coverage at the edges, rounded to nearest). Works for any ratio, also
// enlarging (then it is a box filter of a single source pixel) and unequal scale per axis.
// Parts of the rectangle outside `target` are clipped.
// Halves round up. Nothing is written for an empty source or rectangle, nor ever outside the target's
// width x height (its row padding stays as it was). The sums are 64-bit: exact for any source that fits
// in memory.
void reduceByArea(const DibImage& source, DibImage& target, int32_t x, int32_t y, int32_t w, int32_t h);

// The size a thumbnail's picture is painted at before it is reduced: the catalogue's for
// 4:3 thumbnails, otherwise the thumbnail's proportions with the catalogue's composition
// at full size in it (the scene continues beyond it), within the sizes pictures are
// painted at. Thumbnails keep each picture's proportions.
inline void thumbnailPaintSize(int32_t thumbWidth, int32_t thumbHeight, int32_t& width, int32_t& height)
{
    const int64_t wide = int64_t(thumbWidth) * catalogueHeight, tall = int64_t(thumbHeight) * catalogueWidth;
    width = catalogueWidth;
    height = catalogueHeight;
    if (wide > tall)
        width = int32_t((wide + thumbHeight / 2) / thumbHeight);
    else if (tall > wide)
        height = int32_t((tall + thumbWidth / 2) / thumbWidth);
    width = width > largestWidth ? largestWidth : width;
    height = height > largestHeight ? largestHeight : height;
}

struct SheetLayout {
    int32_t columns = 8;
    int32_t thumbWidth = 160;
    int32_t thumbHeight = 120;
};

// The sheet's colours (0x00RRGGBB) and its digit font: glyphs 0-9 and a minus sign, 5 x 7, one byte a
// row with bit 4 the leftmost pixel.
inline constexpr uint32_t sheetBackground = 0x202020;
inline constexpr uint32_t sheetLabelColour = 0xD8D8D8;
inline constexpr int32_t sheetGlyphWidth = 5;
inline constexpr int32_t sheetGlyphHeight = 7;
inline constexpr int32_t sheetMinusGlyph = 10;
inline constexpr uint8_t sheetFont[11][sheetGlyphHeight] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
};

// The geometry of a sheet of `count` thumbnails: gaps between cells, the label band under
// each thumbnail, the outer margin.
// A cell is a thumbnail with its label band below it. The outer margin and the gap between cells are both
// 8 pixels. The digits are drawn `labelScale` times their size (1 below 240 rows of thumbnail, 2 below
// 480, 3 at 480), one glyph pixel of space between digits; the band is 12 * labelScale rows: 3 above the
// digits, 7 of digits, 2 below. A sheet with fewer pictures than columns is only as wide as its pictures.
struct SheetGeometry {
    static constexpr int32_t margin = 8;
    static constexpr int32_t gap = 8;
    static constexpr int32_t labelBandUnits = 12;
    static constexpr int32_t labelTopUnits = 3;
    // More pixel bytes than this is not a sheet worth allocating.
    static constexpr int64_t largestSheetBytes = int64_t(1) << 28;

    int32_t width = 0, height = 0;    // the whole sheet
    int32_t rows = 0;
    int32_t columns = 0; // the columns in use: the layout's, or fewer for a short list
    int32_t count = 0;
    int32_t thumbWidth = 0, thumbHeight = 0;
    int32_t labelScale = 0;
    int32_t labelBand = 0; // rows under each thumbnail

    // Top-left of thumbnail `index` (row-major), for 0 <= index < count; 0 on an empty geometry.
    int32_t thumbX(int32_t index) const;
    int32_t thumbY(int32_t index) const;
    // The first row of digits under thumbnail `index`.
    int32_t labelY(int32_t index) const { return thumbY(index) + thumbHeight + labelTopUnits * labelScale; }
};

// Assumes count >= 1, columns >= 1 and thumbnails of 16..640 x 12..480 pixels; anything else, or a sheet
// of more than largestSheetBytes of pixels, is width = height = 0 (all members zero). Within the caller's
// bounds of 32768 pictures and 64 columns the largest request, 64 x 512 cells of 640 x 480, would be
// 41480 x 268296 pixels (33 GB): refused. The default layout allows up to 3776 pictures (8 x 472 cells,
// 1352 x 66088 pixels); 256 of them make 1352 x 4488 pixels (18 MB).
SheetGeometry sheetGeometry(int32_t count, const SheetLayout& layout);

// Paints the sheet's background (a dark neutral grey) and later each cell.
void clearSheet(DibImage& sheet);
// Reduces `picture` into cell `index` and writes `imageNumber` centred under it in the digit font.
// The label band is cleared first, so a cell may be placed again. A label wider than the thumbnail is
// clipped to the thumbnail's columns; a negative number gets a minus sign. An index outside 0..count-1
// places nothing.
void placeOnSheet(DibImage& sheet, const SheetGeometry& geometry, int32_t index, const DibImage& picture,
                  int32_t imageNumber);

} // namespace skyvale
