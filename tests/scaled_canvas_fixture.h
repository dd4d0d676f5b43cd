#pragma once
// A frame-sized canvas for tests of painting at other sizes: its image, frame and
// grain, the catalogue scene's state and palette, and readers that reduce the frame's
// core to catalogue pixels by area averaging.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/dib_image.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"

using namespace skyvale;
using namespace skyvale::engine;

struct TestCanvas {
    DibImage image;
    Frame frame;
    GrainSource grain;
    std::unique_ptr<ScaledCanvas> canvas;

    TestCanvas(const Scene& catalogue, int32_t width, int32_t height, uint32_t background, int32_t number = 1)
    {
        EXPECT_EQ(image.create(width, height), ImageError::none);
        frame = frameFor(width, height);
        grain = GrainSource::forPicture(number, width, height);
        fill(background);
        canvas.reset(new ScaledCanvas{image, frame, grain, catalogue.state, catalogue.palette, CancelToken{}});
    }
    void fill(uint32_t rgb)
    {
        for (int32_t x = 0; x < image.width; ++x)
            image.putPixel(x, 0, rgb);
        for (int32_t y = 1; y < image.height; ++y)
            std::memcpy(image.at(0, y), image.at(0, 0), size_t(3 * image.width));
    }
    ScaledCanvas& operator*() { return *canvas; }

    // Runs every painting of a record in order.
    void paint(const PaintRecord& record)
    {
        for (const PaintRecord::Operation& op : record.operations)
            if (op.paint)
                op.paint(*canvas);
    }

    // The mean of one channel (0 blue, 1 green, 2 red) over the frame area that catalogue
    // pixel (i, j) covers, frame pixels weighted by their share of it.
    double reduced(int32_t i, int32_t j, int32_t channel) const
    {
        const double s = frame.scale;
        const double x0 = frame.originX + s * i, x1 = x0 + s, y0 = frame.originY + s * j, y1 = y0 + s;
        double sum = 0;
        for (int32_t y = int32_t(y0); y < y1 && y < image.height; ++y) {
            const double hy = (y + 1 < y1 ? y + 1 : y1) - (y > y0 ? y : y0);
            for (int32_t x = int32_t(x0); x < x1 && x < image.width; ++x) {
                const double wx = (x + 1 < x1 ? x + 1 : x1) - (x > x0 ? x : x0);
                sum += wx * hy * image.at(x, y)[channel];
            }
        }
        return sum / (s * s);
    }
};

// The mean absolute difference of channel `channel` between the catalogue image and the
// canvas's reduced core over the catalogue rectangle [x0, x1) x [y0, y1), both first
// averaged over blocks of `block` catalogue pixels.
inline double blockDifference(const DibImage& catalogue, const TestCanvas& canvas, int32_t x0, int32_t y0, int32_t x1,
                              int32_t y1, int32_t block, int32_t channel)
{
    double total = 0;
    int32_t blocks = 0;
    for (int32_t by = y0; by + block <= y1; by += block)
        for (int32_t bx = x0; bx + block <= x1; bx += block) {
            double a = 0, b = 0;
            for (int32_t j = by; j < by + block; ++j)
                for (int32_t i = bx; i < bx + block; ++i) {
                    a += catalogue.at(i, j)[channel];
                    b += canvas.reduced(i, j, channel);
                }
            total += (a > b ? a - b : b - a) / (block * block);
            ++blocks;
        }
    return blocks ? total / blocks : 0;
}

// How grainy an image is over [x0, x1) x [y0, y1): the mean absolute difference of channel
// `channel` between each pixel and its right-hand neighbour. `reduce` first averages
// blocks of reduce x reduce pixels (rounded), as a picture reduced to a smaller size.
inline double grainOf(const DibImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t channel,
                      int32_t reduce = 1)
{
    auto at = [&](int32_t x, int32_t y) {
        int32_t sum = 0;
        for (int32_t j = 0; j < reduce; ++j)
            for (int32_t i = 0; i < reduce; ++i)
                sum += image.at(x * reduce + i, y * reduce + j)[channel];
        return (sum + reduce * reduce / 2) / (reduce * reduce);
    };
    double total = 0;
    int64_t pairs = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x + 1 < x1; ++x, ++pairs)
            total += std::abs(at(x + 1, y) - at(x, y));
    return pairs ? total / double(pairs) : 0;
}

// Expects a frame at half the catalogue's size to be, over [x0, x1) x [y0, y1) of its
// pixels, as grainy as the catalogue picture reduced to it: not more than a quarter more
// (and a quarter of a level), nor less than `least` of it; the catalogue's grain there
// above `some`.
inline void expectGrainAsReduced(const DibImage& catalogue, const TestCanvas& canvas, int32_t x0, int32_t y0,
                                 int32_t x1, int32_t y1, int32_t channel, double least, double some)
{
    const double reduced = grainOf(catalogue, x0, y0, x1, y1, channel, 2);
    const double painted = grainOf(canvas.image, x0, y0, x1, y1, channel);
    EXPECT_GT(reduced, some) << "no grain to compare, channel " << channel;
    EXPECT_LE(painted, 1.25 * reduced + 0.25) << "grainier than the catalogue reduced, channel " << channel;
    EXPECT_GE(painted, least * reduced) << "smoother than the catalogue reduced, channel " << channel;
}
