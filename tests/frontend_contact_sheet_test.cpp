// The contact sheet: area-averaged reductions checked against a brute-force sum over the units both grids
// share, the sheet's geometry, and the labels read back against the font table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/contact_sheet.h"

using namespace skyvale;

namespace {

// An image of w x h filled by colourOf(x, y), its padding bytes and the spare byte after the rows 0xA5.
template <typename ColourOf>
std::unique_ptr<DibImage> makeImage(int32_t w, int32_t h, ColourOf colourOf)
{
    auto image = std::make_unique<DibImage>();
    if (image->create(w, h) != ImageError::none)
        return nullptr;
    std::memset(image->pixels(), 0xA5, size_t(image->stride) * size_t(h) + 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image->putPixel(x, y, colourOf(x, y));
    return image;
}

std::unique_ptr<DibImage> makeUniform(int32_t w, int32_t h, uint32_t rgb)
{
    return makeImage(w, h, [rgb](int32_t, int32_t) { return rgb; });
}

// Colours from a small multiplicative generator, so that every channel differs.
std::unique_ptr<DibImage> makeNoise(int32_t w, int32_t h, uint32_t seed)
{
    return makeImage(w, h, [seed](int32_t x, int32_t y) {
        return (uint32_t(x * 7919 + y * 104729 + 1) * (seed | 1) * 2654435761u) >> 8;
    });
}

std::vector<uint8_t> bytesOf(const DibImage& image)
{
    return {image.pixels(), image.pixels() + size_t(image.stride) * size_t(image.height) + 1};
}

// The reduction of the whole of `source` to w x h by brute force: each axis cut into units of 1/(target
// length) source pixel, every unit cell visited once, halves rounded up.
uint32_t referencePixel(const DibImage& source, int32_t w, int32_t h, int32_t i, int32_t j)
{
    const int64_t sw = source.width, sh = source.height;
    uint64_t sum[3] = {0, 0, 0};
    for (int64_t uy = j * sh; uy < (j + 1) * sh; ++uy)
        for (int64_t ux = i * sw; ux < (i + 1) * sw; ++ux) {
            const uint32_t p = source.getPixel(int32_t(ux / w), int32_t(uy / h));
            for (int c = 0; c < 3; ++c)
                sum[c] += (p >> (8 * c)) & 0xFF;
        }
    const uint64_t area = uint64_t(sw * sh);
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c)
        rgb |= uint32_t((sum[c] + area / 2) / area) << (8 * c);
    return rgb;
}

// Pixels of `image` other than rgb inside columns x0..x1, rows y0..y1.
int32_t countOther(const DibImage& image, uint32_t rgb, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            n += image.getPixel(x, y) != rgb;
    return n;
}

} // namespace

TEST(ReduceByArea, ThreeByThreeIntoTwoByTwoByHand)
{
    // Each target pixel covers 1.5 x 1.5 source pixels: weights 2 and 1 of 3 on each axis. Red holds the
    // values, green their complement (rounding the other way), blue a constant.
    const int32_t values[3][3] = {{0, 100, 255}, {10, 200, 50}, {255, 0, 7}};
    const auto source = makeImage(3, 3, [&](int32_t x, int32_t y) {
        const uint32_t v = uint32_t(values[y][x]);
        return (v << 16) | ((255 - v) << 8) | 0x40;
    });
    const auto target = makeUniform(2, 2, 0);
    reduceByArea(*source, *target, 0, 0, 2, 2);
    // Red: 420/9, 1520/9, 1240/9, 328/9.
    EXPECT_EQ(target->getPixel(0, 0), 0x2FD040u);
    EXPECT_EQ(target->getPixel(1, 0), 0xA95640u);
    EXPECT_EQ(target->getPixel(0, 1), 0x8A7540u);
    EXPECT_EQ(target->getPixel(1, 1), 0x24DB40u);
}

TEST(ReduceByArea, UniformStaysAndCheckerboardRoundsHalvesUp)
{
    const auto uniform = makeUniform(640, 480, 0x123456);
    const auto checkerboard = makeImage(640, 480, [](int32_t x, int32_t y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
    const auto target = makeUniform(160, 120, 0);
    reduceByArea(*uniform, *target, 0, 0, 160, 120);
    EXPECT_EQ(countOther(*target, 0x123456, 0, 159, 0, 119), 0);
    // 8 of 16 pixels white: 127.5, which rounds to 128.
    reduceByArea(*checkerboard, *target, 0, 0, 160, 120);
    EXPECT_EQ(countOther(*target, 0x808080, 0, 159, 0, 119), 0);
}

TEST(ReduceByArea, MatchesTheBruteForceSumAtAnyRatio)
{
    const struct {
        int32_t sw, sh, w, h;
    } cases[] = {
        {7, 5, 3, 4},    // reducing across, enlarging down
        {5, 3, 8, 7},    // enlarging both ways, by ratios that are not whole
        {2, 2, 4, 6},    // enlarging by whole ratios: each target pixel one source pixel
        {9, 2, 4, 5},    //
        {3, 3, 1, 1},    // everything into one pixel
        {1, 1, 3, 2},    // one pixel everywhere
        {640, 4, 7, 1},  // wide, so that the columns are summed in more than one chunk
        {1300, 3, 600, 2},
        {31, 17, 31, 17}, // the same size: a copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " into " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        const auto source = makeNoise(c.sw, c.sh, uint32_t(c.sw * 31 + c.h));
        const auto target = makeUniform(c.w, c.h, 0);
        reduceByArea(*source, *target, 0, 0, c.w, c.h);
        int32_t wrong = 0;
        for (int32_t j = 0; j < c.h; ++j)
            for (int32_t i = 0; i < c.w; ++i)
                wrong += target->getPixel(i, j) != referencePixel(*source, c.w, c.h, i, j);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ReduceByArea, UnequalRatiosOnAPictureOfStripes)
{
    // 640 x 480 into 100 x 30 (6.4 across, 16 down): red changes only across, green only down, so each
    // channel is a one-axis mean, found here by stepping through the units of that axis alone.
    const auto source = makeImage(640, 480, [](int32_t x, int32_t y) {
        return (uint32_t(x * 37 % 256) << 16) | (uint32_t(y * y % 251) << 8) | 0x07;
    });
    const auto target = makeUniform(100, 30, 0);
    reduceByArea(*source, *target, 0, 0, 100, 30);
    auto axisMean = [](int32_t length, int32_t targetLength, int32_t i, auto valueAt) {
        int64_t sum = 0;
        for (int64_t u = int64_t(i) * length; u < int64_t(i + 1) * length; ++u)
            sum += valueAt(int32_t(u / targetLength));
        return uint32_t((sum * 2 + length) / (2 * length));
    };
    int32_t wrong = 0;
    for (int32_t j = 0; j < 30; ++j)
        for (int32_t i = 0; i < 100; ++i) {
            const uint32_t red = axisMean(640, 100, i, [](int32_t x) { return x * 37 % 256; });
            const uint32_t green = axisMean(480, 30, j, [](int32_t y) { return y * y % 251; });
            wrong += target->getPixel(i, j) != ((red << 16) | (green << 8) | 0x07);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(ReduceByArea, ClipsToTheTargetAndLeavesItsPaddingAlone)
{
    // A 7-pixel-wide target has 3 padding bytes a row. Each rectangle, cut to the target, must hold what
    // the whole reduction holds there, and every other byte must stay as it was.
    const auto source = makeNoise(11, 9, 5);
    const struct {
        int32_t x, y, w, h;
    } cases[] = {
        {-2, -1, 5, 4}, {4, 3, 6, 6}, {-3, 2, 13, 2}, {6, -5, 1, 20}, {7, 0, 3, 3},
        {0, 5, 4, 4},   {-4, 0, 4, 5}, {INT32_MIN, INT32_MIN, 4, 4}, {INT32_MAX, 0, 4, 4}, {1, 1, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " + std::to_string(c.w) +
                     "x" + std::to_string(c.h));
        const auto target = makeUniform(7, 5, 0x010203);
        const std::vector<uint8_t> before = bytesOf(*target);
        reduceByArea(*source, *target, c.x, c.y, c.w, c.h);
        std::unique_ptr<DibImage> whole;
        if (c.w > 0 && c.h > 0) {
            whole = makeUniform(c.w, c.h, 0);
            reduceByArea(*source, *whole, 0, 0, c.w, c.h);
        }
        std::vector<uint8_t> expected = before;
        for (int64_t y = std::max<int64_t>(c.y, 0); y < std::min<int64_t>(int64_t(c.y) + c.h, 5); ++y)
            for (int64_t x = std::max<int64_t>(c.x, 0); x < std::min<int64_t>(int64_t(c.x) + c.w, 7); ++x)
                std::memcpy(&expected[size_t(y) * size_t(target->stride) + 3 * size_t(x)],
                            whole->at(int32_t(x - c.x), int32_t(y - c.y)), 3);
        EXPECT_EQ(bytesOf(*target), expected);
    }
}

TEST(ReduceByArea, AnEmptySourceWritesNothing)
{
    DibImage empty;
    ASSERT_EQ(empty.create(0, 0), ImageError::none);
    const auto target = makeUniform(4, 4, 0x010203);
    const std::vector<uint8_t> before = bytesOf(*target);
    reduceByArea(empty, *target, 0, 0, 4, 4);
    EXPECT_EQ(bytesOf(*target), before);
}

TEST(ReduceByArea, SourcesOverTwoToTheTwentyFourPixelsSumWithoutOverflow)
{
    // Past 2^24 pixels the sums are 64-bit; white everywhere would overflow 32 bits and come out dark.
    const auto source = makeUniform(4100, 4100, 0xFFFEFD);
    ASSERT_NE(source, nullptr);
    const auto target = makeUniform(3, 2, 0);
    reduceByArea(*source, *target, 0, 0, 3, 2);
    EXPECT_EQ(countOther(*target, 0xFFFEFD, 0, 2, 0, 1), 0);
}

TEST(ReduceByArea, ARealPictureIsTheMeanOfEachFourByFourBlock)
{
    const SceneHandle scene = newScene();
    ASSERT_TRUE(scene);
    int32_t n = 12345;
    generateScene(*scene, n);
    const auto target = makeUniform(160, 120, 0);
    reduceByArea(sceneImage(*scene), *target, 0, 0, 160, 120);
    int32_t wrong = 0;
    for (int32_t j = 0; j < 120; ++j)
        for (int32_t i = 0; i < 160; ++i) {
            uint32_t expected = 0;
            for (int c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (int32_t y = 4 * j; y < 4 * j + 4; ++y)
                    for (int32_t x = 4 * i; x < 4 * i + 4; ++x)
                        sum += sceneImage(*scene).at(x, y)[c];
                expected |= ((sum + 8) / 16) << (8 * c);
            }
            wrong += target->getPixel(i, j) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(SheetGeometry, SizesAndCellsForSomeCountsAndColumns)
{
    const struct {
        int32_t count, columns, thumbWidth, thumbHeight;
        int32_t width, height, rows;
    } cases[] = {
        // 8 + 160 + 8 across; 8 + 120 + 12 (label band) + 8 down.
        {1, 8, 160, 120, 176, 148, 1},
        // Fewer pictures than columns: only as wide as they are.
        {3, 8, 160, 120, 8 + 3 * 160 + 2 * 8 + 8, 148, 1},
        // Eight full rows and a last one of two.
        {66, 8, 160, 120, 1352, 16 + 9 * 132 + 8 * 8, 9},
        {256, 8, 160, 120, 1352, 4488, 32},
        // A label band of 24 rows from 240 rows of thumbnail, 36 at 480.
        {5, 2, 320, 240, 16 + 2 * 320 + 8, 16 + 3 * 264 + 2 * 8, 3},
        {2, 1, 640, 480, 656, 16 + 2 * 516 + 8, 2},
        {7, 64, 16, 12, 16 + 7 * 16 + 6 * 8, 16 + 12 + 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " pictures, " + std::to_string(c.columns) + " columns");
        const SheetGeometry g = sheetGeometry(c.count, {c.columns, c.thumbWidth, c.thumbHeight});
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.rows, c.rows);
        // The first cell at the margin, the last column's right edge and the last row's label band one
        // margin from the sheet's edges, and no two cells overlapping.
        EXPECT_EQ(g.thumbX(0), SheetGeometry::margin);
        EXPECT_EQ(g.thumbY(0), SheetGeometry::margin);
        const int32_t usedColumns = std::min(c.count, c.columns);
        EXPECT_EQ(g.thumbX(usedColumns - 1) + c.thumbWidth + SheetGeometry::margin, g.width);
        EXPECT_EQ(g.thumbY(c.count - 1) + c.thumbHeight + g.labelBand + SheetGeometry::margin, g.height);
        EXPECT_EQ(g.thumbX(c.count - 1), SheetGeometry::margin + ((c.count - 1) % usedColumns) * (c.thumbWidth + 8));
        if (c.count > usedColumns) {
            EXPECT_EQ(g.thumbX(usedColumns), g.thumbX(0));
            EXPECT_EQ(g.thumbY(usedColumns), g.thumbY(0) + c.thumbHeight + g.labelBand + SheetGeometry::gap);
        }
        EXPECT_GE(g.labelY(0) + sheetGlyphHeight * g.labelScale, g.thumbY(0) + c.thumbHeight);
        EXPECT_LE(g.labelY(0) + sheetGlyphHeight * g.labelScale, g.thumbY(0) + c.thumbHeight + g.labelBand);
        DibImage sheet;
        EXPECT_EQ(sheet.create(g.width, g.height), ImageError::none);
    }
}

TEST(SheetGeometry, RefusesWhatItDoesNotAssumeAndSheetsTooLarge)
{
    const struct {
        int32_t count, columns, thumbWidth, thumbHeight;
    } refused[] = {
        {0, 8, 160, 120},      {-1, 8, 160, 120},   {1, 0, 160, 120},         {1, 8, 15, 120},
        {1, 8, 160, 11},       {1, 8, 641, 120},    {1, 8, 160, 481},         {32768, 8, 160, 120},
        {32768, 64, 640, 480}, {3777, 8, 160, 120}, {INT32_MAX, INT32_MAX, 640, 480}, {INT32_MAX, 1, 16, 12},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.count) + " pictures, " + std::to_string(c.columns) + " columns, " +
                     std::to_string(c.thumbWidth) + "x" + std::to_string(c.thumbHeight));
        const SheetGeometry g = sheetGeometry(c.count, {c.columns, c.thumbWidth, c.thumbHeight});
        EXPECT_EQ(g.width, 0);
        EXPECT_EQ(g.height, 0);
        EXPECT_EQ(g.count, 0);
    }
    // The largest sheet of the default layout is just under the bound.
    const SheetGeometry largest = sheetGeometry(3776, SheetLayout{});
    EXPECT_EQ(largest.rows, 472);
    EXPECT_LE(int64_t(largest.height) * ((3 * largest.width + 3) & ~3), SheetGeometry::largestSheetBytes);
}

namespace {

// The label of `number` as the font draws it, one string a row of pixels, '#' for ink.
std::vector<std::string> renderLabel(const std::string& digits, int32_t scale)
{
    std::vector<std::string> rows;
    for (int32_t r = 0; r < sheetGlyphHeight * scale; ++r) {
        std::string row;
        for (size_t d = 0; d < digits.size(); ++d) {
            if (d > 0)
                row += std::string(size_t(scale), '.');
            for (int32_t c = 0; c < sheetGlyphWidth * scale; ++c)
                row += (sheetFont[digits[d] - '0'][r / scale] >> (sheetGlyphWidth - 1 - c / scale)) & 1 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Label {
    int32_t x0 = INT32_MAX, x1 = -1, y0 = INT32_MAX, y1 = -1; // the ink's bounds
    std::vector<std::string> rows;
};

// The label ink within columns x0..x1 below the thumbnail at row `below` to the sheet's bottom, read back.
Label readLabel(const DibImage& sheet, int32_t x0, int32_t x1, int32_t below)
{
    Label label;
    for (int32_t y = below; y < sheet.height; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (sheet.getPixel(x, y) == sheetLabelColour) {
                label.x0 = std::min(label.x0, x);
                label.x1 = std::max(label.x1, x);
                label.y0 = std::min(label.y0, y);
                label.y1 = std::max(label.y1, y);
            }
    for (int32_t y = label.y0; y <= label.y1; ++y) {
        std::string row;
        for (int32_t x = label.x0; x <= label.x1; ++x)
            row += sheet.getPixel(x, y) == sheetLabelColour ? '#' : '.';
        label.rows.push_back(row);
    }
    return label;
}

} // namespace

TEST(PlaceOnSheet, WritesTheThumbnailAndTheNumberCentredUnderIt)
{
    const struct {
        int32_t thumbWidth, thumbHeight, scale;
        int32_t number;
    } cases[] = {{160, 120, 1, 12345}, {640, 480, 3, 12345}, {320, 240, 2, 9}, {16, 12, 1, 0}};
    const SceneHandle scene = newScene();
    ASSERT_TRUE(scene);
    int32_t n = 777;
    generateScene(*scene, n);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " under " + std::to_string(c.thumbWidth));
        const SheetGeometry g = sheetGeometry(4, {2, c.thumbWidth, c.thumbHeight});
        DibImage sheet;
        ASSERT_EQ(sheet.create(g.width, g.height), ImageError::none);
        clearSheet(sheet);
        placeOnSheet(sheet, g, 3, sceneImage(*scene), c.number);

        const int32_t x = g.thumbX(3), y = g.thumbY(3);
        const auto thumb = makeUniform(c.thumbWidth, c.thumbHeight, 0);
        reduceByArea(sceneImage(*scene), *thumb, 0, 0, c.thumbWidth, c.thumbHeight);
        int32_t wrong = 0;
        for (int32_t j = 0; j < c.thumbHeight; ++j)
            wrong += std::memcmp(sheet.at(x, y + j), thumb->at(0, j), size_t(3) * size_t(c.thumbWidth)) != 0;
        EXPECT_EQ(wrong, 0);

        // The ink read back is the font's, less the blank columns at the ends of the label's glyph boxes;
        // the boxes are centred.
        const Label label = readLabel(sheet, x, x + c.thumbWidth - 1, y + c.thumbHeight);
        const std::vector<std::string> full = renderLabel(std::to_string(c.number), c.scale);
        size_t firstInk = full[0].size(), lastInk = 0;
        for (const std::string& row : full) {
            firstInk = std::min(firstInk, row.find('#'));
            lastInk = std::max(lastInk, row.rfind('#'));
        }
        std::vector<std::string> ink;
        for (const std::string& row : full)
            ink.push_back(row.substr(firstInk, lastInk - firstInk + 1));
        EXPECT_EQ(label.rows, ink);
        const int32_t boxLeft = label.x0 - int32_t(firstInk);
        const int32_t boxRight = label.x1 + int32_t(full[0].size() - 1 - lastInk);
        EXPECT_LE(std::abs((boxLeft - x) - (x + c.thumbWidth - 1 - boxRight)), 1);
        EXPECT_GT(label.y0, y + c.thumbHeight);                                   // a gap above the digits
        EXPECT_LT(label.y1, y + c.thumbHeight + g.labelBand - 1);                 // and below them
        // Nothing but the cell changed: the rest is still background.
        const int32_t cellBottom = y + c.thumbHeight + g.labelBand - 1;
        const int32_t inCell = countOther(sheet, sheetBackground, x, x + c.thumbWidth - 1, y, cellBottom);
        EXPECT_EQ(countOther(sheet, sheetBackground, 0, g.width - 1, 0, g.height - 1), inCell);
        EXPECT_LT(inCell, c.thumbWidth * (c.thumbHeight + g.labelBand));
    }
}

TEST(PlaceOnSheet, WideLabelsAreClippedToTheirCellAndPlacingAgainReplacesThem)
{
    // "32767" is 29 pixels wide under a 16-pixel thumbnail: its middle 16 columns show, and the
    // neighbours' cells (and the gaps between) stay background.
    const SheetGeometry g = sheetGeometry(3, {3, 16, 12});
    DibImage sheet;
    ASSERT_EQ(sheet.create(g.width, g.height), ImageError::none);
    clearSheet(sheet);
    const auto picture = makeUniform(640, 480, 0x000080);
    placeOnSheet(sheet, g, 1, *picture, 32767);
    const int32_t x = g.thumbX(1), y = g.thumbY(1);
    EXPECT_EQ(countOther(sheet, sheetBackground, 0, x - 1, 0, g.height - 1), 0);
    EXPECT_EQ(countOther(sheet, sheetBackground, x + 16, g.width - 1, 0, g.height - 1), 0);
    const std::vector<std::string> full = renderLabel("32767", 1);
    std::vector<std::string> shown;
    for (int32_t r = 0; r < sheetGlyphHeight; ++r) {
        std::string row;
        for (int32_t i = 0; i < 16; ++i)
            row += sheet.getPixel(x + i, g.labelY(1) + r) == sheetLabelColour ? '#' : '.';
        shown.push_back(row);
    }
    std::vector<std::string> middle6, middle7;
    for (const std::string& row : full) {
        middle6.push_back(row.substr(6, 16));
        middle7.push_back(row.substr(7, 16));
    }
    EXPECT_TRUE(shown == middle6 || shown == middle7);

    // The same cell placed again with 0: only that digit remains.
    placeOnSheet(sheet, g, 1, *picture, 0);
    const Label label = readLabel(sheet, x, x + 15, y + 12);
    EXPECT_EQ(label.rows, renderLabel("0", 1)); // the 0 glyph has ink in every column of its box
    EXPECT_LE(std::abs((label.x0 - x) - (x + 15 - label.x1)), 1);
    EXPECT_EQ(countOther(sheet, sheetBackground, 0, x - 1, 0, g.height - 1), 0);
    EXPECT_EQ(countOther(sheet, sheetBackground, x + 16, g.width - 1, 0, g.height - 1), 0);
}

TEST(PlaceOnSheet, IndicesOutsideTheSheetPlaceNothing)
{
    const SheetGeometry g = sheetGeometry(2, {2, 16, 12});
    DibImage sheet;
    ASSERT_EQ(sheet.create(g.width, g.height), ImageError::none);
    clearSheet(sheet);
    const std::vector<uint8_t> before = bytesOf(sheet);
    const auto picture = makeUniform(64, 48, 0xFFFFFF);
    for (int32_t index : {-1, 2, INT32_MAX, INT32_MIN})
        placeOnSheet(sheet, g, index, *picture, 5);
    placeOnSheet(sheet, SheetGeometry{}, 0, *picture, 5);
    EXPECT_EQ(bytesOf(sheet), before);
}

TEST(ClearSheet, PaintsEveryPixelAndZeroesThePadding)
{
    const auto sheet = makeUniform(5, 3, 0xFFFFFF);
    clearSheet(*sheet);
    EXPECT_EQ(countOther(*sheet, sheetBackground, 0, 4, 0, 2), 0);
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(sheet->at(0, y)[15], 0);
}
