#pragma once
// Comparing pictures at different sizes: area-averaged reductions of a rectangle of a
// picture, their difference, and how much of a picture is near white.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scene.h"
#include "skyvale/skyvale.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace picture_compare {

// The rectangle (x, y, w, h) of an image, in pixels (fractional edges count by the share
// of each pixel inside), reduced to outW x outH cells by area averaging: red, green, blue.
inline std::vector<double> reduceArea(const DibImage& image, double x0, double y0, double w, double h, int32_t outW,
                                      int32_t outH)
{
    // For each output cell, the weights of the source columns (rows) it covers.
    auto spans = [](double start, double length, int32_t cells, int32_t limit) {
        std::vector<std::vector<std::pair<int32_t, double>>> out(static_cast<size_t>(cells));
        const double step = length / cells;
        for (int32_t c = 0; c < cells; ++c) {
            const double a = start + c * step, b = a + step;
            for (int32_t i = std::max(0, int32_t(std::floor(a))); i < std::min(limit, int32_t(std::ceil(b))); ++i) {
                const double share = std::min(b, i + 1.0) - std::max(a, double(i));
                if (share > 0)
                    out[size_t(c)].push_back({i, share});
            }
        }
        return out;
    };
    const auto columns = spans(x0, w, outW, image.width);
    const auto rows = spans(y0, h, outH, image.height);
    std::vector<double> out(size_t(outW) * size_t(outH) * 3, 0.0);
    for (int32_t r = 0; r < outH; ++r)
        for (int32_t c = 0; c < outW; ++c) {
            double sum[3] = {0, 0, 0}, weight = 0;
            for (const auto& [y, wy] : rows[size_t(r)])
                for (const auto& [x, wx] : columns[size_t(c)]) {
                    const uint32_t p = image.getPixel(x, y);
                    sum[0] += wx * wy * ((p >> 16) & 255);
                    sum[1] += wx * wy * ((p >> 8) & 255);
                    sum[2] += wx * wy * (p & 255);
                    weight += wx * wy;
                }
            for (int ch = 0; ch < 3; ++ch)
                out[(size_t(r) * size_t(outW) + size_t(c)) * 3 + size_t(ch)] = weight > 0 ? sum[ch] / weight : 0;
        }
    return out;
}

inline double meanAbsoluteDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::fabs(a[i] - b[i]);
    return sum / double(a.size());
}

// The share of pixels whose three channels are all at least 235.
inline double nearWhiteShare(const DibImage& image)
{
    int64_t white = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.getPixel(x, y);
            white += ((p >> 16) & 255) >= 235 && ((p >> 8) & 255) >= 235 && (p & 255) >= 235;
        }
    return double(white) / (double(image.width) * image.height);
}

inline std::unique_ptr<Scene> paint(int32_t number, int32_t width, int32_t height,
                                    SizedRendering rendering = SizedRendering::composition)
{
    auto scene = std::make_unique<Scene>();
    if (scene->create(width, height) != 0)
        return nullptr;
    RenderOptions options;
    options.rendering = rendering;
    generateScene(*scene, number, options);
    return scene;
}

// The picture's 640 x 480 composition and the catalogue picture, both reduced to the same
// cells: their mean absolute difference per channel.
inline double coreDifference(int32_t number, const Scene& frame, const Scene& catalogue, int32_t cellsW = 160,
                             int32_t cellsH = 120)
{
    const CompositionPlace place = compositionPlace(frame.width, frame.height);
    const auto a = reduceArea(frame.image, place.x, place.y, place.width, place.height, cellsW, cellsH);
    const auto b = reduceArea(catalogue.image, 0, 0, catalogueWidth, catalogueHeight, cellsW, cellsH);
    (void)number;
    return meanAbsoluteDifference(a, b);
}

} // namespace picture_compare
