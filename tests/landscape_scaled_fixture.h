#pragma once
// The landscape painted at a frame's size from the record of its catalogue pass, over a
// sky of the test's own that both sizes paint alike (a gradient and a bright disc), so
// that a test sees the landscape's own scaled painting and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/frame.h"
#include "engine/grain.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/landscape.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

// The test sky at catalogue point (u, v).
inline uint32_t testSky(const SceneState& state, double u, double v)
{
    const double du = u - 300, dv = v - (state.horizonY - 60);
    if (du * du + dv * dv < 20.0 * 20.0)
        return 0xF0F0E0;
    const int32_t t = std::clamp(int32_t(v * 200 / 480) + 200, 0, 600);
    return (uint32_t(t / 3) << 16) | (uint32_t(20 + t / 4) << 8) | uint32_t(40 + t / 5);
}

inline void paintTestSky(DibImage& image, const Frame& f, const SceneState& state)
{
    // Row by row: away from the disc's rows a row is one colour.
    for (int32_t y = 0; y < image.height; ++y) {
        const double v = f.catalogueY(y), dv = v - (state.horizonY - 60);
        if (dv * dv < 20.0 * 20.0) {
            for (int32_t x = 0; x < image.width; ++x)
                image.putPixel(x, y, testSky(state, f.catalogueX(x), v));
            continue;
        }
        const uint32_t colour = testSky(state, 0, v);
        for (int32_t x = 0; x < image.width; ++x)
            image.putPixel(x, y, colour);
    }
}

// A catalogue picture's landscape, recorded as it is painted.
struct RecordedLand {
    std::unique_ptr<Scene> scene = newTestScene();
    PaintRecord record;

    // Picture `number`'s set-up, with its land kind replaced by `kind` when given.
    bool paint(int32_t number, int kind = -1)
    {
        if (!scene || !prepareRealScene(*scene, number))
            return false;
        if (kind >= 0)
            scene->state.landKind = LandKind(kind);
        paintTestSky(scene->image, frameFor(testWidth, testHeight), scene->state);
        scene->record = &record;
        drawLandscape(*scene);
        scene->record = nullptr;
        return true;
    }

    // The record painted over the test sky at width x height.
    std::unique_ptr<DibImage> frame(int32_t width, int32_t height, int32_t number = 1) const
    {
        auto image = std::make_unique<DibImage>();
        if (image->create(width, height) != ImageError::none)
            return nullptr;
        const Frame f = frameFor(width, height);
        paintTestSky(*image, f, scene->state);
        const GrainSource grain = GrainSource::forPicture(number, width, height);
        ScaledCanvas canvas{*image, f, grain, scene->state, scene->palette, CancelToken{}};
        for (const PaintRecord::Operation& op : record.operations)
            if (op.paint)
                op.paint(canvas);
        return image;
    }
};

// Calls visit(colour) for each of the frame's pixels whose centre lies in catalogue
// rectangle [u0, u1) x [v0, v1).
template <typename Visit>
void forPixelsOver(const DibImage& image, const Frame& f, double u0, double u1, double v0, double v1, Visit visit)
{
    const int32_t x0 = std::max(0, int32_t(std::floor(f.frameX(u0)))), x1 = std::min(image.width, int32_t(std::ceil(f.frameX(u1))));
    const int32_t y0 = std::max(0, int32_t(std::floor(f.frameY(v0)))), y1 = std::min(image.height, int32_t(std::ceil(f.frameY(v1))));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const double u = f.catalogueX(x), v = f.catalogueY(y);
            if (u < u0 || u >= u1 || v < v0 || v >= v1)
                continue;
            visit(image.getPixel(x, y));
        }
}

// The mean of each channel over the frame's pixels whose centres lie in catalogue
// rectangle [u0, u1) x [v0, v1).
struct MeanColour {
    double r = 0, g = 0, b = 0;
    int32_t count = 0;
};
inline MeanColour meanOver(const DibImage& image, const Frame& f, double u0, double u1, double v0, double v1)
{
    MeanColour m;
    forPixelsOver(image, f, u0, u1, v0, v1, [&](uint32_t c) {
        m.r += (c >> 16) & 255;
        m.g += (c >> 8) & 255;
        m.b += c & 255;
        ++m.count;
    });
    if (m.count > 0) {
        m.r /= m.count;
        m.g /= m.count;
        m.b /= m.count;
    }
    return m;
}

inline double channelDistance(const MeanColour& a, const MeanColour& b)
{
    return (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3;
}

// The core reduced to 160 x 120 cells against the catalogue reduced alike: the mean
// absolute difference per channel over the cells from catalogue row firstRow down.
inline double coreDifference(const DibImage& frame, const DibImage& catalogue, int32_t firstRow)
{
    const Frame f = frameFor(frame.width, frame.height);
    const Frame one = frameFor(catalogue.width, catalogue.height);
    double sum = 0;
    int32_t cells = 0;
    for (int32_t j = firstRow / 4; j < 120; ++j)
        for (int32_t i = 0; i < 160; ++i) {
            const double u0 = 4.0 * i, v0 = 4.0 * j;
            sum += channelDistance(meanOver(frame, f, u0, u0 + 4, v0, v0 + 4),
                                   meanOver(catalogue, one, u0, u0 + 4, v0, v0 + 4));
            ++cells;
        }
    return sum / cells;
}

// How much frame column x differs from column x - 1: the mean over bands of `band`
// rows from row y0 to y1 of the difference of their mean colours.
inline double columnStep(const DibImage& image, int32_t x, int32_t y0, int32_t y1, int32_t band)
{
    double sum = 0;
    int32_t bands = 0;
    for (int32_t y = y0; y + band <= y1; y += band, ++bands) {
        double d = 0;
        for (int32_t k = 0; k < 3; ++k) {
            double a = 0, b = 0;
            for (int32_t j = y; j < y + band; ++j) {
                a += image.at(x - 1, j)[k];
                b += image.at(x, j)[k];
            }
            d += std::abs(a - b) / band;
        }
        sum += d / 3;
    }
    return bands > 0 ? sum / bands : 0;
}

// Whether the step across column x stands out against the steps between the columns
// of [from, to): a seam, where it is far above the 95th percentile of theirs.
inline bool seamAt(const DibImage& image, int32_t x, int32_t from, int32_t to, int32_t y0, int32_t y1, int32_t band)
{
    std::vector<double> steps;
    for (int32_t c = from; c < to; ++c)
        steps.push_back(columnStep(image, c, y0, y1, band));
    std::sort(steps.begin(), steps.end());
    const double p95 = steps[steps.size() * 95 / 100];
    const double step = columnStep(image, x, y0, y1, band);
    return step > 1.5 * p95 && step > p95 + 2;
}

// One painter's record alone: the picture's set-up and ground as drawLandscape leaves them
// for it, then `painter` recording.
template <typename Painter>
bool recordOnly(RecordedLand& land, int32_t number, int kind, Painter painter)
{
    if (!land.scene || !prepareRealScene(*land.scene, number))
        return false;
    land.scene->state.landKind = LandKind(kind);
    drawGroundGradient(*land.scene, 155, 132, land.scene->state.noiseLevel, 0);
    land.scene->record = &land.record;
    painter(*land.scene);
    land.scene->record = nullptr;
    return true;
}

// The record painted on a frame of one grey: whatever changes is the record's.
inline std::unique_ptr<DibImage> greyFrame(const RecordedLand& land, int32_t width, int32_t height)
{
    auto image = std::make_unique<DibImage>();
    if (image->create(width, height) != ImageError::none)
        return nullptr;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->putPixel(x, y, 0x808080);
    const Frame f = frameFor(width, height);
    const GrainSource grain = GrainSource::forPicture(1, width, height);
    ScaledCanvas canvas{*image, f, grain, land.scene->state, land.scene->palette, CancelToken{}};
    for (const PaintRecord::Operation& op : land.record.operations)
        if (op.paint)
            op.paint(canvas);
    return image;
}

// The share of the frame's pixels over catalogue rectangle [u0, u1) x [v0, v1) that are
// not the grey.
inline double changedShare(const DibImage& image, const Frame& f, double u0, double u1, double v0, double v1)
{
    int32_t changed = 0, all = 0;
    forPixelsOver(image, f, u0, u1, v0, v1, [&](uint32_t c) {
        ++all;
        changed += c != 0x808080;
    });
    return all > 0 ? double(changed) / all : 0;
}
